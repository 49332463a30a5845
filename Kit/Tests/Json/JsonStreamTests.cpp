#include "LetterwiseKit/Json/JsonStream.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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
