#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// Well-formed text in every sequence length, then ill-formed pieces: a stray continuation
// byte, a lead byte cut short, an overlong form, a surrogate, a lead byte that never leads.
const std::vector<std::string> texts{
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
    "\x80x\xE2\x82y\xC0\xAFz\xED\xA0\x80\xFF",
    "\xF0\x9F\x98",
    "",
};

TEST(Utf8Tests, SteppingForwardReadsWhatWholeDecodingReads) {
  for (const std::string& text : texts) {
    std::u32string stepped;
    for (std::size_t i = 0; i < text.size();) {
      const Utf8Step step = utf8CodePointAt(text, i);
      EXPECT_EQ(step.start, i);
      ASSERT_GT(step.end, i) << "each step moves on";
      stepped += step.codePoint;
      i = step.end;
    }
    EXPECT_EQ(stepped, utf8ToCodePoints(text)) << text;
  }
}

// The conversions copy runs of ASCII whole; between them they read what whole decoding reads.
TEST(Utf8Tests, ConversionsAgreeWithCodePoints) {
  for (const std::string& text : texts) {
    std::u16string units;
    for (char32_t codePoint : utf8ToCodePoints(text)) {
      if (codePoint < 0x10000) {
        units += static_cast<char16_t>(codePoint);
      } else {
        units += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
      }
    }
    EXPECT_EQ(utf8ToUtf16(text), units) << text;
    EXPECT_EQ(utf16ToUtf8(units), validUtf8(text)) << text;
  }
}

// Texts of every length around the eight-unit steps of the ASCII runs, with other pieces at
// every place: the fast runs hand over to the decoding wherever the text does.
TEST(Utf8Tests, ConversionsAgreeWithCodePointsWhereverTheAsciiRunsEnd) {
  const std::vector<std::string> pieces{"a", "Z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xED\xA0\x80", "\xF0\x9F"};
  std::uint32_t seed = 3;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const std::size_t length = round % 40;
    for (std::size_t k = 0; k < length; ++k) {
      seed = seed * 1103515245u + 12345u;
      // Mostly ASCII, so that runs of eight and more come about.
      text += (seed >> 16) % 4 != 0 ? pieces[(seed >> 20) % 2] : pieces[(seed >> 20) % pieces.size()];
    }
    std::u16string units;
    for (char32_t codePoint : utf8ToCodePoints(text)) appendCodePoint(units, codePoint);
    ASSERT_EQ(utf8ToUtf16(text), units) << text;
    ASSERT_EQ(utf16ToUtf8(units), validUtf8(text)) << text;
    // Unpaired surrogates among ASCII runs read as U+FFFD.
    std::u16string broken = units;
    broken.insert(broken.size() / 2, 1, char16_t{0xDC00});
    std::string expected;
    for (std::size_t i = 0; i < broken.size();) {
      const Utf16Step step = utf16CodePointAt(broken, i);
      appendCodePoint(expected, step.codePoint);
      i = step.end;
    }
    ASSERT_EQ(utf16ToUtf8(broken), expected);
  }
}

TEST(Utf8Tests, SteppingBackwardsOverWellFormedTextFindsEachCodePoint) {
  const std::string& text = texts[0];
  std::u32string stepped;
  for (std::size_t end = text.size(); end > 0;) {
    const Utf8Step step = utf8CodePointBefore(text, end);
    EXPECT_EQ(step.end, end);
    stepped.insert(stepped.begin(), step.codePoint);
    end = step.start;
  }
  EXPECT_EQ(stepped, utf8ToCodePoints(text));
  // Below a floor inside a sequence the lead byte is out of sight: the last byte steps alone.
  EXPECT_EQ(utf8CodePointBefore(text, 6, 4).start, 5u);
  EXPECT_EQ(utf8CodePointBefore(text, 6, 4).codePoint, U'\uFFFD');
  EXPECT_EQ(utf8CodePointBefore("\x80\x80", 2).start, 1u);
}

// Stepping back from the end of any text finds the steps stepping forward finds, ill-formed
// bytes included: every string of up to four bytes drawn from ASCII, each kind of continuation
// byte, every kind of lead byte (two-, three- and four-byte, the ones with narrowed second
// bytes) and the bytes that never lead.
TEST(Utf8Tests, SteppingBackwardTakesTheStepsSteppingForwardTakes) {
  const std::string bytes{"\x41\x80\x8F\x90\x9F\xA0\xBF\xC0\xC2\xDF\xE0\xE1\xED\xEF\xF0\xF1\xF4\xF5\xFF", 19};
  std::vector<std::string> texts{""};
  for (std::size_t length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : texts)
      for (char byte : bytes) longer.push_back(text + byte);
    for (const std::string& text : longer) {
      std::vector<Utf8Step> forward;
      for (std::size_t i = 0; i < text.size(); i = forward.back().end) forward.push_back(utf8CodePointAt(text, i));
      std::vector<Utf8Step> backward;
      for (std::size_t end = text.size(); end > 0; end = backward.back().start)
        backward.push_back(utf8CodePointBefore(text, end));
      ASSERT_EQ(forward.size(), backward.size()) << testing::PrintToString(text);
      for (std::size_t k = 0; k < forward.size(); ++k) {
        const Utf8Step& a = forward[k];
        const Utf8Step& b = backward[backward.size() - 1 - k];
        ASSERT_TRUE(a.start == b.start && a.end == b.end && a.codePoint == b.codePoint)
            << testing::PrintToString(text) << " step " << k;
      }
    }
    texts = std::move(longer);
  }
}

TEST(Utf8Tests, BoundariesSkipContinuationBytes) {
  const std::string& text = texts[0];  // a é € 😀 z at 0 1 3 6 10
  std::vector<std::size_t> forward{0};
  while (forward.back() < text.size()) forward.push_back(nextUtf8Boundary(text, forward.back()));
  EXPECT_EQ(forward, (std::vector<std::size_t>{0, 1, 3, 6, 10, 11}));
  EXPECT_EQ(previousUtf8Boundary(text, 10), 6u);
  EXPECT_EQ(previousUtf8Boundary(text, 9, 7), 7u) << "no further back than the floor";
  EXPECT_TRUE(isUtf8Continuation('\x80'));
  EXPECT_FALSE(isUtf8Continuation('\xC3'));
}

TEST(Utf8Tests, EncodesOneCodePointAndStepsThroughUtf16) {
  const std::vector<std::pair<char32_t, std::string>> cases{
      {U'a', "a"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate is no scalar value
      {0x110000, "\xEF\xBF\xBD"},  // past the last code point
  };
  for (const auto& [codePoint, bytes] : cases) EXPECT_EQ(encodeUtf8(codePoint).view(), bytes) << int(codePoint);

  const std::u16string text = u"a\U0001F600\xD800z";
  EXPECT_EQ(utf16CodePointAt(text, 1).codePoint, U'\U0001F600');
  EXPECT_EQ(utf16CodePointAt(text, 1).end, 3u);
  EXPECT_EQ(utf16CodePointAt(text, 3).codePoint, char32_t{0xD800}) << "an unpaired surrogate as it stands";
  EXPECT_EQ(utf16CodePointAt(text, 3).end, 4u);
  EXPECT_EQ(utf16ToUtf8(text), "a\xF0\x9F\x98\x80\xEF\xBF\xBDz");
}

// The conversions hand their output on a few thousand units at a time: a sequence of every
// length, well-formed or not, read or written across the place where one batch ends.
TEST(Utf8Tests, ConversionsAgreeWithCodePointsAcrossLongText) {
  const std::vector<std::string> pieces{"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xED\xA0\x80", "\xF0\x9F"};
  for (const std::size_t batch : {std::size_t{4096}, std::size_t{8192}}) {
    for (std::size_t lead = batch - 24; lead < batch + 4; ++lead) {
      for (const std::string& piece : pieces) {
        std::string text(lead, 'a');
        for (int k = 0; k < 12; ++k) text += piece;
        text += std::string(100, 'b');
        std::u16string units;
        for (char32_t codePoint : utf8ToCodePoints(text)) appendCodePoint(units, codePoint);
        ASSERT_EQ(utf8ToUtf16(text), units) << lead;
        ASSERT_EQ(utf16ToUtf8(units), validUtf8(text)) << lead;
        // An unpaired surrogate where a batch ends reads as U+FFFD all the same.
        std::u16string broken(lead, u'a');
        broken += char16_t{0xD800};
        broken += u"xyz";
        ASSERT_EQ(utf16ToUtf8(broken), std::string(lead, 'a') + "\xEF\xBF\xBDxyz") << lead;
      }
    }
  }
}

}  // namespace
}  // namespace letterwise
