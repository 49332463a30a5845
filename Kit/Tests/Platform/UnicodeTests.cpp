#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "LetterwiseKit/Platform/Confusables.hpp"
#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/Regex.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {
namespace {

TEST(UnicodeTests, GraphemeCountAndPrefix) {
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t prefixOfTwo;  // bytes of the first two characters
  };
  std::vector<Case> cases{
      {"", 0, 0},
      {"abc", 3, 2},
      {"a\r\nb", 3, 3},
      {"e\xCC\x81x", 2, 4},                              // e + combining acute, x
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA!", 2, 9},        // a flag, then "!"
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 1, 11},  // a joined emoji sequence
      {"\xE4\xB8\xAD\xE6\x96\x87", 2, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unicode::graphemeCount(c.text), c.count) << c.text;
    EXPECT_EQ(unicode::graphemePrefixLength(c.text, 2), c.prefixOfTwo) << c.text;
    EXPECT_EQ(unicode::graphemePrefixLength(c.text, 0), 0u) << c.text;
  }
}

TEST(UnicodeTests, CountingWorksOnManyThreads) {
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(8);
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&counts, t] {
      for (int i = 0; i < 200; ++i) counts[t] += unicode::graphemeCount("\xC3\xA9t\xC3\xA9 e\xCC\x81");
    });
  for (auto& thread : threads) thread.join();
  for (std::size_t count : counts) EXPECT_EQ(count, 200u * 5u);
}

TEST(UnicodeTests, Trimming) {
  EXPECT_EQ(unicode::trimSpacesAndTabs("\t \xC2\xA0x y\xE3\x80\x80 "), "x y");
  EXPECT_EQ(unicode::trimSpacesAndTabs("\nx\n"), "\nx\n");
  EXPECT_EQ(unicode::trimWhiteSpaceAndNewlines("\r\n\xE2\x80\xA8 x \xC2\x85"), "x");
  auto angleOrSpace = [](char32_t c) { return c == '<' || c == '>' || unicode::isWhiteSpaceOrNewline(c); };
  EXPECT_EQ(unicode::trimCharacters(" <Logo1> ", angleOrSpace), "Logo1");
  EXPECT_EQ(unicode::trimCharacters("<\r\n>", angleOrSpace), "");
  EXPECT_EQ(unicode::trimCharacters("\r\n <x\r\ny> \r\n", angleOrSpace), "x\r\ny");
  // CR LF is one character, trimmed only when both of its letters are.
  auto carriageReturn = [](char32_t c) { return c == '\r'; };
  EXPECT_EQ(unicode::trimCharacters("\r\r\nx\r\n\r", carriageReturn), "\r\nx\r\n");
  EXPECT_EQ(unicode::trimCharacters("\r\r\n\xC3\xA9\r\n\r", carriageReturn), "\r\n\xC3\xA9\r\n");
  // A space carrying a combining mark is one character that is not white space.
  EXPECT_EQ(unicode::trimCharacters(" \xCC\x81x ", angleOrSpace), " \xCC\x81x");
  EXPECT_EQ(unicode::trimScalars(" \xCC\x81x ", angleOrSpace), "\xCC\x81x");
}

// ASCII text takes a shorter way than the rest; both must agree with the full mappings, in
// which letters outside ASCII may become ASCII ones.
TEST(UnicodeTests, FullCaseMappingsOfAsciiAndOtherText) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases{
      {"", "", ""},
      {"__substg1.0_3701000D", "__SUBSTG1.0_3701000D", "__substg1.0_3701000d"},
      {"a-z~ MiXeD", "A-Z~ MIXED", "a-z~ mixed"},
      {"stra\303\237e", "STRASSE", "stra\303\237e"},         // sharp s grows into two letters
      {"\xC5\xBFubstg", "SUBSTG", "\xC5\xBFubstg"},          // long s upper-cases to S
      {"\342\204\252elvin", "\342\204\252ELVIN", "kelvin"},  // the Kelvin sign lower-cases to k
  };
  for (const auto& [text, upper, lower] : cases) {
    EXPECT_EQ(unicode::toUpperFull(std::string_view(text)), upper) << text;
    EXPECT_EQ(unicode::toLowerFull(std::string_view(text)), lower) << text;
  }
}

// ASCII text is walked byte by byte, other text scalar by scalar; both drop what is asked.
TEST(UnicodeTests, RemovingScalars) {
  EXPECT_EQ(unicode::removeScalars("invoice.pdf", unicode::isFormat), "invoice.pdf");
  EXPECT_EQ(unicode::removeScalars("in\xE2\x80\x8Bvoice\xC2\xAD.p\xE2\x80\xAE"
                                   "df",
                                   unicode::isFormat),
            "invoice.pdf");
  auto dotOrE = [](char32_t c) { return c == '.' || c == U'\u00E9'; };
  EXPECT_EQ(unicode::removeScalars("a.b.c", dotOrE), "abc");
  EXPECT_EQ(unicode::removeScalars("caf\xC3\xA9.txt", dotOrE), "caftxt");
  EXPECT_EQ(unicode::removeScalars("", dotOrE), "");
}

TEST(UnicodeTests, GraphemeRanges) {
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  unicode::forEachGrapheme("e\xCC\x81\r\nx", [&](std::size_t s, std::size_t e) { ranges.emplace_back(s, e); });
  EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 5}, {5, 6}}));
  ranges.clear();
  unicode::forEachGrapheme("", [&](std::size_t s, std::size_t e) { ranges.emplace_back(s, e); });
  EXPECT_TRUE(ranges.empty());
}

TEST(UnicodeTests, AllMatchesOfARegularExpression) {
  const Regex words("\\b[a-z]+", Regex::caseInsensitive);
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (const auto& m : words.allMatches(u"Ab, cd.\u00E9f")) found.emplace_back(m.start, m.end);
  EXPECT_EQ(found, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 2}, {4, 6}}));
  EXPECT_TRUE(Regex("x*").allMatches(u"").size() <= 1);
}

TEST(UnicodeTests, CanonicalEquivalence) {
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {"caf\u00E9", "cafe\u0301", true},  // composed and decomposed
      {"\u212B", "\u00C5", true},         // the angstrom sign is the letter
      {"\uFB01", "fi", false},            // a compatibility ligature is not
      {"https://a.example/", "https://a.example/", true},
      {"A", "a", false},
      {"", "", true},
  };
  for (const auto& [a, b, same] : cases) EXPECT_EQ(unicode::canonicallyEquivalent(a, b), same) << a << " " << b;
}

// From Unicode's own confusables data, not a list of ours: the characters it takes for a
// full stop include a digit and a letter of other scripts.
TEST(UnicodeTests, CharactersTakenForAFullStop) {
  for (char32_t c : {U'\u2024', U'\u0660', U'\u06F0', U'\u0701', U'\uA4F8', U'\U00010A50'})
    EXPECT_TRUE(unicode::isConfusableWithFullStop(c)) << static_cast<std::uint32_t>(c);
  for (char32_t c : {U'.', U'a', U'\u00B7', U'\u3002', U'\u0000', U'\U0010FFFF', static_cast<char32_t>(0xD800),
                     static_cast<char32_t>(0x110000)})
    EXPECT_FALSE(unicode::isConfusableWithFullStop(c)) << static_cast<std::uint32_t>(c);
  // Each thread asks its own checker.
  bool other = false;
  std::thread([&] { other = unicode::isConfusableWithFullStop(U'\u2024'); }).join();
  EXPECT_TRUE(other);
}

}  // namespace
}  // namespace letterwise

namespace letterwise {
namespace {

// ASCII is answered without ICU; the answers must be ICU's, for every ASCII character.
TEST(UnicodeTests, AsciiCharactersHaveICUsProperties) {
  const ICUModule& icu = ICUModule::get();
  for (char32_t c = 0; c < 0x80; ++c) {
    EXPECT_EQ(unicode::isWhiteSpace(c), icu.isWhiteSpace(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isWhiteSpaceOrNewline(c), icu.isWhiteSpace(c) || icu.isSpaceSeparator(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isSpaceOrTab(c), c == U'\t' || icu.isSpaceSeparator(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isDefaultIgnorable(c), icu.isDefaultIgnorable(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isFormat(c), icu.isFormat(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isAlphabetic(c), icu.isAlphabetic(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::isDecimalDigit(c), icu.isDecimalDigit(c)) << static_cast<int>(c);
    EXPECT_EQ(unicode::hasNumericType(c), icu.hasNumericType(c)) << static_cast<int>(c);
  }
  const std::string ascii = "Plain ASCII, as most of a message is";
  EXPECT_FALSE(unicode::canonicallyEquivalent(ascii, "plain ASCII, as most of a message is"));
  EXPECT_FALSE(icu.canonicallyEquivalent(ascii, "plain ASCII, as most of a message is"));
  EXPECT_EQ(unicode::nfkc(ascii), icu.nfkc(ascii));
}

}  // namespace
}  // namespace letterwise
