/*
 * Checks the text of file sizes from zero to terabytes, first in the default and en_US forms and
 * then with other locales' decimal separators.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"

#include <tuple>

namespace letterwise {
namespace {

TEST(ByteCountFormatterTests, FileStyle) {
  // Units step by 1000, with no decimals for KB, up to one for MB and up to two for GB; trailing
  // zeros are dropped. Rounding can lift a size into the next unit: 999499 stays 999 KB, but
  // 999950000 is 999.95 MB and reads 1 GB.
  std::vector<std::pair<std::int64_t, std::string>> cases{
      {0, "Zero KB"},          {1, "1 byte"},          {2, "2 bytes"},          {999, "999 bytes"},
      {1000, "1 KB"},          {1499, "1 KB"},         {1500, "2 KB"},          {12345, "12 KB"},
      {999499, "999 KB"},      {999999, "1 MB"},       {2000000, "2 MB"},       {26214400, "26.2 MB"},
      {31457280, "31.5 MB"},   {33554432, "33.6 MB"},  {999950000, "1 GB"},     {1500000000, "1.5 GB"},
      {1234567890, "1.23 GB"}, {5000000000000, "5 TB"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(formatFileSize(bytes), text) << bytes;
    EXPECT_EQ(formatFileSize(bytes, "en_US"), text) << bytes;
  }
}

// Beside counts the locale groups, a size writes its number the locale's way too, with the
// same units and rounding.
TEST(ByteCountFormatterTests, FileStyleInALocale) {
  const std::vector<std::tuple<std::int64_t, std::string, std::string>> cases{
      {0, "de_DE", "Zero KB"},          {74, "de_DE", "74 bytes"},       {26214400, "de_DE", "26,2 MB"},
      {1234567890, "de_DE", "1,23 GB"}, {1500000000, "fr_FR", "1,5 GB"}, {2000000, "de_DE", "2 MB"},
      {-2000000, "de_DE", "-2 MB"},
  };
  for (const auto& [bytes, locale, text] : cases) EXPECT_EQ(formatFileSize(bytes, locale), text) << bytes << locale;
}

}  // namespace
}  // namespace letterwise
