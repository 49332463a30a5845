/*
 * Checks the token helpers: strict parsing of signed decimal integers, and trimming, splitting and
 * collapsing that treat spaces and tabs alone as blanks.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise {
namespace {

TEST(TokensTests, DecimalIntegers) {
  // Both ends of the 64-bit range parse, while one past the maximum gives nullopt rather than
  // wrapping or clamping.
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{
      {"0", 0},         {"+5", 5},   {"-12", -12}, {"007", 7},
      {"9223372036854775807", INT64_MAX},         {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},      {"", std::nullopt},
      {"+", std::nullopt}, {"1a", std::nullopt}, {" 1", std::nullopt}, {"+-1", std::nullopt},
      {"\u0661", std::nullopt},  // digits of other scripts are not read
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parseDecimalInteger(text), expected) << text;
}

TEST(TokensTests, SpacesAndTabs) {
  EXPECT_EQ(trimSpacesAndTabs(" \ta b\t "), "a b");
  // Line breaks are not trimmed, even at the ends.
  EXPECT_EQ(trimSpacesAndTabs("\r\na\n"), "\r\na\n");
  EXPECT_EQ(splitAtSpacesAndTabs("  a\t\tb c "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(collapseSpacesAndTabs(" a \t b "), "a b");
  EXPECT_EQ(collapseSpacesAndTabs(" \t "), "");
}

}  // namespace
}  // namespace letterwise
