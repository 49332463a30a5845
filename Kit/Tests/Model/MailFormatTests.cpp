/*
 * Checks how a mail file's format is recognised and how the message is cut out of an .emlx file.
 * Detection looks at the leading bytes first and uses the file name to settle what they leave
 * open. An .emlx file is a count line, the message, and then a property list; the count is
 * believed when it fits, and otherwise the list's start or the file's end marks the boundary, with
 * a warning. The tests build their files in memory.
 */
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
  // These eight bytes open every compound file, so .msg and .oft share them and just the name can
  // tell the two apart.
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
  // A count line is accepted when a header line follows it, so the .emlx cases put this text after
  // theirs.
  const std::string header = "Received: from a\r\nSubject: x\r\n\r\nbody";
  // A signature cut short by one byte no longer counts, whatever the name says. A valid count
  // makes an .emlx file under any name, while a doubtful one such as -5 needs the .emlx name as
  // well. A name ending in .mht or .mhtml is not enough either: the headers must show
  // multipart/related, also when folded onto the next line, or the browser's "Saved by" sender.
  std::vector<Case> cases{
      {compoundFile(), "NOTE.OFT", MailFormat::oft},
      {compoundFile(), "note.msg", MailFormat::msg},
      {compoundFile(), "note", MailFormat::msg},
      {Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}, "short.msg", MailFormat::eml},
      {Bytes{0x78, 0x9F, 0x3E, 0x22, 0x01}, "winmail.dat", MailFormat::tnef},
      {Bytes{0x78, 0x9F, 0x3E}, "winmail.dat", MailFormat::eml},
      {bytesOf("123\n" + header), "x.txt", MailFormat::emlx},
      {bytesOf("  42\r\n" + header), "x.eml", MailFormat::emlx},
      // A count that cannot be one still makes a file named .emlx an .emlx file, whose
      // message then ends at its property list.
      {bytesOf("0\n" + header), "x.emlx", MailFormat::emlx},
      {bytesOf("-5\n" + header), "x.emlx", MailFormat::emlx},
      {bytesOf("0x1F\n" + header), "x.emlx", MailFormat::emlx},
      {bytesOf("-5\n" + header), "x.eml", MailFormat::eml},
      {bytesOf("12a\n" + header), "x.txt", MailFormat::eml},
      {bytesOf("123                         \n" + header), "x.emlx", MailFormat::eml},
      {bytesOf("123\nnot a header line\n"), "x.emlx", MailFormat::eml},
      {bytesOf("Subject: x\r\n\r\n"), "page.mht", MailFormat::eml},
      {bytesOf("MIME-Version: 1.0\r\ncontent-type: multipart/related; boundary=b\r\n"), "page.mht", MailFormat::mht},
      {bytesOf("mime-version: 1.0\r\nCONTENT-TYPE:\r\n Multipart/Related\r\n"), "page.MHTML", MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\nFrom: <Saved by Windows Internet Explorer 8>\r\n"), "page.mht", MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\nSubject: \xC3\xA9t\xC3\xA9\r\nContent-Type: multipart/related\r\n"), "p.mht",
       MailFormat::mht},
      {bytesOf("MIME-Version: 1.0\r\n"), "page.mht", MailFormat::eml},
      {bytesOf("MIME-Version: 1.0\r\nContent-Type: multipart/related\r\n"), "page.eml", MailFormat::eml},
  };
  // The message prints the name and the bytes, since several cases share a name.
  for (const auto& c : cases)
    EXPECT_EQ(detectMailFormat(c.data, c.name), c.expected) << c.name << ": " << std::string(c.data.begin(), c.data.end());
}

TEST(MailFormatTests, EmlxMessageCutsCountLineAndPropertyList) {
  const std::string plist = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
  // "Subject: ab" is 11 bytes and its line end makes 12. The count covers the message alone,
  // neither its own line nor the property list.
  Bytes file = bytesOf("12\nSubject: ab\n" + plist);
  EXPECT_EQ(asChars(emlxMessage(file).message), "Subject: ab\n");
  EXPECT_EQ(emlxMessage(file).warning, std::nullopt);
  EXPECT_EQ(emlxDeclaredLength(file), 12);

  // With no count line in front, the whole input is the message, and there is nothing to warn
  // about.
  Bytes plain = bytesOf("Subject: ab\n\nhello");
  EXPECT_EQ(asChars(emlxMessage(plain).message), "Subject: ab\n\nhello");
  EXPECT_EQ(emlxMessage(plain).warning, std::nullopt);
}

// A count that does not fit the file is left for the property list's boundary, and said.
TEST(MailFormatTests, AnEmlxCountThatLiesGivesWayToThePropertyList) {
  const std::string message = "Subject: ab\nFrom: a@example.com\n\nhello\n";
  const std::string plist = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict/></plist>\n";
  const std::string upToList =
      "The .emlx file's byte count does not match its message; the message was read up to its property list.";
  const std::string toTheEnd =
      "The .emlx file's byte count does not match its message; the message was read to the end of the file.";
  // The message is 39 bytes long. The counts fall short of that, run past the end of the file, are
  // negative or zero, are not decimal, or exceed the largest signed 64-bit number
  // (9223372036854775807) by one. All must give the same message and a warning.
  for (const std::string count : {"5", "9999", "-1", "9223372036854775808", "0x2C", "0"}) {
    SCOPED_TRACE(count);
    Bytes file = bytesOf(count + "\n" + message + plist);
    // Asserted rather than expected: if the file were not taken for .emlx, the checks below would
    // say little about this count.
    ASSERT_EQ(detectMailFormat(file, "m.emlx"), MailFormat::emlx);
    EXPECT_EQ(asChars(emlxMessage(file).message), message);
    EXPECT_EQ(emlxMessage(file).warning, upToList);
    // Without a list there is no boundary to look for, so the message runs to the end and the
    // warning says so.
    Bytes noList = bytesOf(count + "\n" + message);
    EXPECT_EQ(asChars(emlxMessage(noList).message), message);
    EXPECT_EQ(emlxMessage(noList).warning, toTheEnd);
  }
  // The right count, with a line end or none before the list.
  const std::string length = std::to_string(message.size());
  EXPECT_EQ(emlxMessage(bytesOf(length + "\n" + message + plist)).warning, std::nullopt);
  EXPECT_EQ(emlxMessage(bytesOf(length + "\n" + message)).warning, std::nullopt);
  // An XML declaration inside the message is not the list: only the last one, at the end.
  const std::string xmlInside = "Subject: x\n\n<?xml version=\"1.0\"?>\n<a/>\n";
  // The count 3 is wrong, so the boundary is searched for. Stopping at the first XML declaration
  // would cut the message off after its headers.
  EXPECT_EQ(asChars(emlxMessage(bytesOf("3\n" + xmlInside + plist)).message), xmlInside);
}

TEST(MailFormatTests, RawValuesRoundTrip) {
  std::vector<std::string> names;
  for (auto format : allCases<MailFormat>()) {
    names.emplace_back(toString(format));
    EXPECT_EQ(fromString<MailFormat>(toString(format)), format);
  }
  // The order matters too: allCases gives the formats in this sequence.
  EXPECT_EQ(names, (std::vector<std::string>{"eml", "msg", "emlx", "mht", "oft", "tnef"}));
  // Names are matched with their exact case, and an unknown one gives no value instead of a
  // default.
  EXPECT_EQ(fromString<MailFormat>("EML"), std::nullopt);
  EXPECT_TRUE(isCompoundFile(MailFormat::msg));
  EXPECT_TRUE(isCompoundFile(MailFormat::oft));
  EXPECT_FALSE(isCompoundFile(MailFormat::tnef));
}

}  // namespace
}  // namespace letterwise
