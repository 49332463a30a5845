#include "LetterwiseKit/Json/JsonStream.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "LetterwiseKit/Attachments/DetectedType.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {
namespace {

template <typename T>
std::string streamed(const T& value) {
  std::ostringstream out;
  json::writeText(out, value);
  return out.str();
}

// Every byte that needs escaping, and text and bytes long enough to cross the writer's buffer
// and its Base64 pieces at every offset a group of three can take.
TEST(JsonStreamTests, WritesWhatTheSerializerWritesAcrossItsBuffer) {
  std::string escapes;
  for (int c = 0; c < 0x20; ++c) escapes += static_cast<char>(c);
  escapes += "\"\\/\x7f é “quoted” 😀";
  std::string longText;
  while (longText.size() < 200'000) longText += escapes + std::to_string(longText.size());
  const std::string longPlain(70'000, 'p');
  for (const std::string& text : {std::string(), escapes, longText, longPlain, std::string("plain ~ text")}) {
    EXPECT_EQ(streamed(text), serializeJson(json::valueOf(text)));
  }
  // Texts that need no escape, ending at every offset of the buffer.
  std::vector<std::string> plainTexts;
  for (std::size_t i = 0; i < 30'000; ++i) plainTexts.push_back(std::string(i % 7, 'a') + std::to_string(i));
  EXPECT_EQ(streamed(plainTexts), serializeJson(json::valueOf(plainTexts)));
  for (std::size_t size : {0u, 1u, 2u, 3u, 49151u, 49152u, 49153u, 49154u, 200'000u}) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    EXPECT_EQ(streamed(bytes), serializeJson(json::valueOf(bytes))) << size;
    EXPECT_EQ(streamed(SharedBytes(bytes)), serializeJson(json::valueOf(bytes))) << size;
  }
}

// Every byte value, alone and after runs of every length around the eight bytes the writer
// tests at once: each is written as the serializer writes it.
TEST(JsonStreamTests, WritesEveryByteAsTheSerializerDoesWhereverItFalls) {
  for (int c = 0; c < 256; ++c) {
    for (std::size_t before = 0; before <= 17; before += 1) {
      const std::string text = std::string(before, 'a') + static_cast<char>(c) + std::string(before % 9, 'b');
      ASSERT_EQ(streamed(text), serializeJson(json::valueOf(text))) << c << " after " << before;
    }
  }
}

// Short texts of every kind, escapes and bytes that are not UTF-8 among them, falling at every
// offset near the end of the buffer, where a text stops fitting whole and is written in pieces.
TEST(JsonStreamTests, ShortTextsAreWrittenAsTheSerializerWritesThemAtEveryEdgeOfTheBuffer) {
  const std::vector<std::string> kinds = {"",
                                          "a",
                                          "plain name.pdf",
                                          "\"",
                                          "\\",
                                          "\x01\x1f",
                                          "tab\there",
                                          "é “quoted”",
                                          "\xff\xfe bad \xc3",
                                          "ends in quote\"",
                                          std::string(40, '"'),
                                          std::string(1, '\0') + "after nul",
                                          std::string(9000, '\n')};
  for (std::size_t lead = 0; lead < 64; ++lead) {
    std::vector<std::string> texts = {std::string(65'536 - 60 + lead, 'x')};
    for (std::size_t round = 0; round < 3; ++round) texts.insert(texts.end(), kinds.begin(), kinds.end());
    ASSERT_EQ(streamed(texts), serializeJson(json::valueOf(texts))) << lead;
  }
}

struct Numbers {
  std::int64_t big = 0;
  std::int32_t small = 0;
  bool flag = false;
  DetectedType::Family family = DetectedType::Family::unknown;
  std::optional<std::int64_t> maybe;
  std::vector<std::int64_t> many;
  double fraction = 0;
};

}  // namespace

template <>
struct JsonFieldList<Numbers> {
  using R = Numbers;
  static constexpr std::string_view name = "Numbers";
  static constexpr auto fields = std::tuple{
      jsonField("big", &R::big),           jsonField("small", &R::small), jsonField("flag", &R::flag),
      jsonField("family", &R::family),     jsonField("maybe", &R::maybe), jsonField("many", &R::many),
      jsonField("fraction", &R::fraction),
  };
};

namespace {

// Numbers, flags and enum cases are written by the writer itself: as the serializer writes them.
TEST(JsonStreamTests, NumbersFlagsAndCasesAreWrittenAsTheSerializerWritesThem) {
  constexpr auto lowest = std::numeric_limits<std::int64_t>::min(), highest = std::numeric_limits<std::int64_t>::max();
  const std::vector<Numbers> records = {
      {},
      {lowest,
       std::numeric_limits<std::int32_t>::min(),
       true,
       DetectedType::Family::wordDocument,
       lowest,
       {lowest, -1, 0, 1, highest},
       -0.5},
      {highest, std::numeric_limits<std::int32_t>::max(), false, DetectedType::Family::pdf, 0, {}, 1e300},
      {-10, 10, true, DetectedType::Family::outlookMessage, std::nullopt, {1000000007}, 3}};
  boost::json::array tree;
  for (const Numbers& record : records) tree.push_back(json::writeFields(record));
  EXPECT_EQ(streamed(records), serializeJson(tree));
}

// A message whose strings and attachments fill the buffer many times over, with lists, nested
// records, absent and present optionals and numbers in between.
TEST(JsonStreamTests, AMessageWithLargePartsStreamsAsItsJsonTree) {
  ParsedMessage message;
  message.subject = "Quarterly \"figures\"\n";
  message.from = MailAddress{"Élise", "elise@example.org"};
  message.to = {MailAddress{std::nullopt, "a@example.org"}, MailAddress{"B", "b@example.org"}};
  message.date = Date::fromUnixSeconds(1'700'000'000.25);
  message.html = std::string(300'000, 'h') + "<p>\t</p>";
  message.attachmentNames = {"one.bin", "two\x01.bin"};
  MessageEvidence evidence;
  evidence.headers = {{"Subject", "Quarterly"}, {"X-Empty", ""}};
  Bytes content(1'000'001);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i % 253);
  MessageEvidence::Attachment part{"one.bin", "application/octet-stream", 1'000'001, false, "cid@x", content};
  evidence.attachments = {part, part};
  message.evidence = evidence;
  message.inlineParts = {part};
  EXPECT_EQ(streamed(message), serializeJson(toJson(message)));
}

}  // namespace
}  // namespace letterwise
