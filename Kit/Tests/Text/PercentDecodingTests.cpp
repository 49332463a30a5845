/*
 * Runs removingPercentEncoding over a table in which one bad escape refuses the whole text. %FF
 * and %C3 are valid hex but decode to bytes that are not well-formed UTF-8, so they are refused as
 * well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Text/PercentDecoding.hpp"

namespace letterwise {
namespace {

TEST(PercentDecodingTests, DecodesOrRefuses) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"", ""},
      {"plain", "plain"},
      {"a%2Eb%2ec", "a.b.c"},
      {"%C3%BC", "\u00FC"},
      {"%", std::nullopt},
      {"%2", std::nullopt},
      {"%zz", std::nullopt},
      {"%FF", std::nullopt},
      {"%C3", std::nullopt},
      {"100%25", "100%"},
      {"\u00FC%20", "\u00FC "},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(removingPercentEncoding(text), expected) << text;
}

}  // namespace
}  // namespace letterwise
