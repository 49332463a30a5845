/*
 * Pins down the ASCII helpers for several character types, mostly at the edges of the letter and
 * digit ranges, where a comparison off by one would show.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise {
namespace {

TEST(AsciiTests, OnlyAsciiLettersAndDigitsCountInEveryUnitType) {
  EXPECT_TRUE(ascii::isDigit('7'));
  EXPECT_FALSE(ascii::isDigit(u'\u0667')) << "an Arabic-Indic digit is no ASCII digit";
  EXPECT_TRUE(ascii::isLetter(u'Q'));
  EXPECT_FALSE(ascii::isLetter(U'\u00E9'));
  EXPECT_FALSE(ascii::isLetter(static_cast<char>(0xC3))) << "a negative char is no letter";
  EXPECT_TRUE(ascii::isAlphanumeric(std::uint8_t{'z'}));
  EXPECT_FALSE(ascii::isAlphanumeric('_'));
  // '@' and '[' stand directly before 'A' and after 'Z'.
  EXPECT_FALSE(ascii::isLetter('@'));
  EXPECT_FALSE(ascii::isLetter('['));
}

TEST(AsciiTests, HexDigitsOfEitherCaseHaveTheirValues) {
  const char* const digits = "0123456789abcdef";
  for (int value = 0; value < 16; ++value) {
    EXPECT_TRUE(ascii::isHexDigit(digits[value]));
    EXPECT_EQ(ascii::hexValue(digits[value]), value);
    EXPECT_EQ(ascii::hexValue(ascii::toUpper(digits[value])), value);
  }
  // Neighbours of the three hex ranges: '/' and ':' around the digits, '@' and 'G' around the
  // capitals, '`' and 'g' around the small letters. U+FF10 is a fullwidth zero.
  for (char32_t c : {U'g', U'G', U'/', U':', U'@', U'`', U'\uFF10'}) {
    EXPECT_FALSE(ascii::isHexDigit(c)) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(ascii::hexValue(c), -1) << static_cast<std::uint32_t>(c);
  }
}

TEST(AsciiTests, CaseChangesOnlyAsciiLettersAndKeepsTheUnitType) {
  EXPECT_EQ(ascii::toLower('A'), 'a');
  EXPECT_EQ(ascii::toLower(u'Z'), u'z');
  EXPECT_EQ(ascii::toLower(u'\u00C9'), u'\u00C9');
  // Setting bit 0x20 without a range check would turn '[' into '{', and clearing it would do the
  // reverse.
  EXPECT_EQ(ascii::toLower('['), '[');
  EXPECT_EQ(ascii::toUpper('a'), 'A');
  EXPECT_EQ(ascii::toUpper('{'), '{');
  static_assert(std::is_same_v<decltype(ascii::toLower(u'A')), char16_t>);
}

}  // namespace
}  // namespace letterwise
