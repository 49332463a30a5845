/*
 * Checks MailDate::parse against a table of Date header texts, each paired with its instant in
 * Unix seconds or with no value when the text must be refused. The expected instants come from
 * utc, which does its own calendar arithmetic and so does not lean on the parser under test.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"

namespace letterwise {
namespace {

// Unix seconds of a UTC date, for readable expectations.
double utc(int year, int month, int day, int hour, int minute, int second) {
  // Years are counted from March, so that a leap day falls at the end of a year and does not shift
  // the months after it.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 is the day number of 1 January 1970. For that
  // date era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
  const long days = static_cast<long>(era) * 146097 + doe - 719468;
  return static_cast<double>(days * 86400 + hour * 3600 + minute * 60 + second);
}

TEST(MailDateTests, ReadsHeaderDates) {
  // Short years below 50 count from 2000 and other years of two or three digits from 1900, so 49
  // is 2049, 50 is 1950 and 124 is 2024. An unknown zone or a malformed offset such as +05 reads
  // as UTC. Second 60 rolls into the next minute, but is refused at 23:59.
  const std::vector<std::pair<std::string, std::optional<double>>> cases{
      {"Tue, 5 Mar 2024 09:07:00 -0500 (EST)", utc(2024, 3, 5, 14, 7, 0)},
      {"5 Mar 24 09:07 EST", utc(2024, 3, 5, 14, 7, 0)},
      {"5 Mar 124 09:07:00 +0000", utc(2024, 3, 5, 9, 7, 0)},
      {"5 Mar 99 09:07:00 +0000", utc(1999, 3, 5, 9, 7, 0)},
      {"5 Mar 49 09:07:00 +0000", utc(2049, 3, 5, 9, 7, 0)},
      {"5 Mar 50 09:07:00 +0000", utc(1950, 3, 5, 9, 7, 0)},
      {"Mar 5 2024 09:07:00 +0100", utc(2024, 3, 5, 8, 7, 0)},
      {"Monday, 4 March 2024 10:00:00 +0530", utc(2024, 3, 4, 4, 30, 0)},
      {"mon. 4 MAR 2024 10:00:00 -0800", utc(2024, 3, 4, 18, 0, 0)},
      {"4 Mar 2024 10:00:00 gmt", utc(2024, 3, 4, 10, 0, 0)},
      {"4 Mar 2024 10:00:00 PDT extra tokens", utc(2024, 3, 4, 17, 0, 0)},
      {"29 Feb 2024 00:00:00 Z", utc(2024, 2, 29, 0, 0, 0)},
      {"1 Jan 2024 10:00:60 +0000", utc(2024, 1, 1, 10, 1, 0)},
      {"1 Jan 2024 10:00:00 XYZ", utc(2024, 1, 1, 10, 0, 0)},
      {"1 Jan 2024 10:00:00 +05", utc(2024, 1, 1, 10, 0, 0)},
      {"1 Jan 2024 10::00 +0000", utc(2024, 1, 1, 10, 0, 0)},
      {"Tue,\r\n 2 Jan 2024\t10:00:00 +0000", utc(2024, 1, 2, 10, 0, 0)},
      {"29 Feb 2000 12:00:00 +0000", utc(2000, 2, 29, 12, 0, 0)},
      {"31 Dec 1969 23:59:59 +0000", utc(1969, 12, 31, 23, 59, 59)},
      {"31 Apr 2024 10:00:00 +0000", std::nullopt},
      {"29 Feb 1900 10:00:00 +0000", std::nullopt},
      {"31 Dec 1969 23:59:60 +0000", std::nullopt},
      {"29 Feb 2023 10:00:00 +0000", std::nullopt},
      {"0 Jan 2024 10:00:00 +0000", std::nullopt},
      {"32 Jan 2024 10:00:00 +0000", std::nullopt},
      {"1 Jan 2024 24:00:00 +0000", std::nullopt},
      {"1 Jan 2024 10:60 +0000", std::nullopt},
      {"1 Jan 2024 10:00:61 +0000", std::nullopt},
      {"1 Jan 2024 -1:00:00 +0000", std::nullopt},
      {"1 Jan 2024 23:59:60 +0000", std::nullopt},
      {"1 Jan 2024 10 +0000", std::nullopt},
      {"1 Jan 2024 10:00:00:00 +0000", std::nullopt},
      {"1 Foo 2024 10:00:00 +0000", std::nullopt},
      {"Foo 1 2024 10:00:00 +0000", std::nullopt},
      {"1 Jan year 10:00:00 +0000", std::nullopt},
      {"1 Jan 99999999999999999999 10:00:00", std::nullopt},
      {"Mon, 1 Jan 2024", std::nullopt},
      {"1 Jan 2024", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    const auto date = MailDate::parse(text);
    // Must be fatal: if only the parser returned a date, the comparison below would dereference an
    // empty expected value.
    ASSERT_EQ(date.has_value(), expected.has_value()) << text;
    if (date) {
      EXPECT_EQ(date->secondsSince1970, *expected) << text;
    }
  }
}

}  // namespace
}  // namespace letterwise
