#include "LetterwiseKit/MIME/BodyBase64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letterwise {
namespace {

ByteView view(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

// The runs decoded one after another, each into a buffer of exactly the size counted for it,
// as the script engine's host function does; the letters left over are returned after "|".
std::string decodedRuns(const std::vector<std::string>& runs) {
  BodyBase64::State state;
  std::string out;
  for (const auto& run : runs) {
    std::vector<std::uint8_t> bytes(BodyBase64::decodedSize(view(run), state));
    const std::size_t written = BodyBase64::decode(view(run), state, bytes);
    EXPECT_EQ(written, bytes.size()) << run;
    out.append(bytes.begin(), bytes.end());
  }
  return out + "|" + std::to_string(state.units);
}

TEST(BodyBase64Tests, RunsReadAsOneTextWhateverSplitsThem) {
  struct Case {
    std::vector<std::string> runs;
    std::string expected;
  };
  const Case cases[]{
      {{"SGVsbG8sIHdvcmxk\r\n"}, "Hello, world|0"},
      {{"SGVs", "bG8s", "IHdv", "cmxk"}, "Hello, world|0"},
      {{"SG", "VsbG8s", "IHdvcm", "xk"}, "Hello, world|0"},
      {{"SGVsbG8sIHdvcmxk", ""}, "Hello, world|0"},
      // Line ends, blanks, padding and stray bytes inside a group are skipped.
      {{"SG\r\nVs b\x80G8\n", "s!IH=dvcmxk"}, "Hello, world|0"},
      // A short last group waits for the caller's ending.
      {{"SGk=\r\n"}, "|3"},
      {{"SGVsbG8", "h"}, "Hello!|0"},
      {{"", "====\r\n\r\n"}, "|0"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodedRuns(c.runs), c.expected) << c.runs.front();
}

TEST(BodyBase64Tests, ABufferSizedFromTheEncodedLengthHoldsEveryGroupAndATooSmallOneIsNeverOverrun) {
  const std::string run = "SGVsbG8s\r\nIHdvcmxk\r\n";
  BodyBase64::State state;
  std::vector<std::uint8_t> roomy(BodyBase64::decodedBound(view(run), state));
  EXPECT_GE(roomy.size(), 12u);
  EXPECT_EQ(std::string(roomy.begin(), roomy.begin() + BodyBase64::decode(view(run), state, roomy)), "Hello, world");

  for (std::size_t room : {0u, 2u, 3u, 7u, 11u}) {
    std::vector<std::uint8_t> bytes(room + 8, 0xAA);
    BodyBase64::State fresh;
    const std::size_t written = BodyBase64::decode(view(run), fresh, std::span(bytes).first(room));
    EXPECT_LE(written, room);
    EXPECT_EQ(written, room / 3 * 3) << room;
    for (std::size_t i = room; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0xAA) << "written past the room at " << i;
  }
}

// Bytes before the parts of 32 letters the vectors take, every line length a mailer writes
// (and none), anything else at every position of a part: what the vectors decode, and where
// they hand over, reads as letter by letter.
TEST(BodyBase64Tests, LongRunsReadAsLetterByLetterWhereverTheirLinesEndAndStrayBytesFall) {
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::uint32_t seed = 11;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  std::string letters;
  for (int i = 0; i < 3000; ++i) letters += alphabet[next() % 64];
  // The same text letter by letter: whole groups of the letters alone.
  auto expected = [&](std::string_view text) {
    std::string kept;
    for (char c : text)
      if (alphabet.find(c) != std::string_view::npos) kept += c;
    std::string bytes;
    for (std::size_t i = 0; i + 4 <= kept.size(); i += 4) {
      std::uint32_t group = 0;
      for (std::size_t k = 0; k < 4; ++k) group = group << 6 | static_cast<std::uint32_t>(alphabet.find(kept[i + k]));
      bytes += static_cast<char>(group >> 16);
      bytes += static_cast<char>(group >> 8);
      bytes += static_cast<char>(group);
    }
    return bytes + "|" + std::to_string(kept.size() % 4);
  };
  for (std::size_t line : {0u, 1u, 31u, 32u, 33u, 64u, 72u, 76u, 100u}) {
    for (std::string_view end : {"\r\n", "\n", "=", "\x80", " "}) {
      std::string text;
      for (std::size_t at = 0; at < letters.size(); at += line ? line : letters.size())
        text.append(letters, at, line ? line : letters.size()).append(end);
      EXPECT_EQ(decodedRuns({text}), expected(text)) << line << " " << end;
      // Split anywhere: a run that starts inside a group.
      EXPECT_EQ(decodedRuns({text.substr(0, 7 + line), text.substr(7 + line)}), expected(text)) << line;
    }
  }
  // One stray byte at each position of the first parts of 32.
  for (std::size_t at = 0; at < 70; ++at) {
    std::string text = letters.substr(0, 200);
    text.insert(at, 1, static_cast<char>(at % 2 ? '\x00' : '-'));
    EXPECT_EQ(decodedRuns({text}), expected(text)) << at;
  }
}

}  // namespace
}  // namespace letterwise
