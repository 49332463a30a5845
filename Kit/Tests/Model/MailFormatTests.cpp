#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "LetterwiseKit/Model/MailFormat.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;

// Made at its full size, then signed: growing the eight signature bytes to 512 is what g++ 12
// at -O3 takes for a copy past their end (array-bounds).
Bytes compoundFile() {
  constexpr std::uint8_t signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  Bytes data(512, 0);
  std::copy(std::begin(signature), std::end(signature), data.begin());
  return data;
}

TEST(MailFormatTests, DetectsByBytesThenName) {
  struct Case {
    Bytes data;
    std::string name;
    MailFormat expected;
  };
  const std::string header = "Received: from a\r\nSubject: x\r\n\r\nbody";
  std::vector<Case> cases{
      {compoundFile(), "NOTE.OFT", MailFormat::oft},
      {compoundFile(), "note.msg", MailFormat::msg},
      {compoundFile(), "note", MailFormat::msg},
      {Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, "short.msg", MailFormat::eml},
      {Bytes{0x78, 0x9F, 0x3E, 0x22, 0x01}, "winmail.dat", MailFormat::tnef},
      {Bytes{0x78, 0x9F, 0x3E}, "winmail.dat", MailFormat::eml},
      {bytesOf("123\n" + header), "x.txt", MailFormat::emlx},
      {bytesOf("  42\r\n" + header), "x.eml", MailFormat::emlx},
      {bytesOf("0\n" + header), "x.emlx", MailFormat::eml},
      {bytesOf("-5\n" + header), "x.emlx", MailFormat::eml},
      {bytesOf("12a\n" + header), "x.emlx", MailFormat::eml},
      {bytesOf("123                         \n" + header), "x.emlx", MailFormat::eml},
      {bytesOf("123\nnot a header line\n"), "x.emlx", MailFormat::eml},
      {bytesOf("Subject: x\r\n\r\n"), "page.mht", MailFormat::eml},
      {bytesOf("MIME-Version: 1.0\r\ncontent-type: multipart/related; boundary=b\r\n"), "page.mht", MailFormat::mht},
      {bytesOf("mime-version: 1.0\r\nCONTENT-TYPE:\r\n Multipart/Related\r\n"), "page.MHTML", MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\nFrom: <Saved by Windows Internet Explorer 8>\r\n"), "page.mht", MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\nSubject: \xC3\xA9t\xC3\xA9\r\nContent-Type: multipart/related\r\n"), "p.mht", MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\n"), "page.mht", MailFormat::eml},
      {bytesOf("MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n"), "page.eml", MailFormat::eml},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detectMailFormat(c.data, c.name), c.expected) << c.name << ": " << std::string(c.data.begin(), c.data.end());
}

TEST(MailFormatTests, EmlxMessageCutsCountLineAndPropertyList) {
  Bytes file = bytesOf("12\nSubject: ab\n<?xml plist?>");
  EXPECT_EQ(asChars(emlxMessage(file)), "Subject: ab\n");
  EXPECT_EQ(emlxDeclaredLength(file), 12);

  Bytes longer = bytesOf("999\nSubject: ab\n");
  EXPECT_EQ(asChars(emlxMessage(longer)), "Subject: ab\n");

  Bytes plain = bytesOf("Subject: ab\n\nhello");
  EXPECT_EQ(asChars(emlxMessage(plain)), "Subject: ab\n\nhello");
}

TEST(MailFormatTests, RawValuesRoundTrip) {
  std::vector<std::string> names;
  for (auto format : allCases<MailFormat>()) {
    names.emplace_back(toString(format));
    EXPECT_EQ(fromString<MailFormat>(toString(format)), format);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"eml", "msg", "emlx", "mht", "oft", "tnef"}));
  EXPECT_EQ(fromString<MailFormat>("EML"), std::nullopt);
  EXPECT_TRUE(isCompoundFile(MailFormat::msg));
  EXPECT_TRUE(isCompoundFile(MailFormat::oft));
  EXPECT_FALSE(isCompoundFile(MailFormat::tnef));
}

}  // namespace
}  // namespace letterwise
