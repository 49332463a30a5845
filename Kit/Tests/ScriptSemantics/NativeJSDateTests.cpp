/*
 * Checks the parsing of date text into milliseconds since 1970 in UTC, as a double, with nullopt
 * for text that is refused. The strict ISO form is covered first, then the looser legacy rules for
 * what is not in that form. Text without an offset is read in the zone passed in, here newYork()
 * throughout. Further tests cover the limits of the range, the day numbers and very long input.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// Local times are read in one fixed zone with daylight saving, never the machine's.
const TimeZone& newYork() {
  // Static, so the zone is looked up once, on first use, and the returned reference stays valid.
  static const TimeZone zone = *TimeZone::named("America/New_York");
  return zone;
}

struct DateCase {
  const char16_t* text;
  std::optional<double> expected;
};

TEST(NativeJSDateTests, ParsesTheFormsMailersWrite) {
  // New York is five hours behind UTC in January, so 10:00 without an offset is 18000000 ms later
  // than 10:00Z, and 24:00 is the next local midnight. In the legacy rules year 24 means 2024, 75
  // means 1975 and a missing year 2001. Unknown words may come before the date but not after it.
  // The skipped 02:30 is read at five hours behind, giving 07:30 UTC; the repeated 01:30 at four,
  // giving 05:30 UTC.
  const DateCase cases[] = {
      // The ISO form: a date alone is UTC, a date with a time is local.
      {u"2024-01-15", 1705276800000},
      {u"2024", 1704067200000},
      {u"+002024-01-15", 1705276800000},
      {u"2024-01-15T10:00", 1705330800000},
      {u"2024-01-15T10:00Z", 1705312800000},
      {u"2024-01-15T10:00:00.5Z", 1705312800500},
      {u"2024-01-15T10:00+01:00", 1705309200000},
      {u"2024-01-15T10:00+0100", 1705309200000},
      {u"2024-01-15T24:00", 1705381200000},
      {u"2024-01-15T24:01", std::nullopt},
      {u"2024-01-15T10:00Z ", std::nullopt},
      {u"2024-01-15T25:00Z", std::nullopt},
      // The legacy rules.
      {u"2024-01-15 10:00", 1705330800000},
      {u"Mon, 15 Jan 2024 10:00:00 +0000", 1705312800000},
      {u"Mon, 15 Jan 2024 10:00:00 GMT", 1705312800000},
      {u"Mon, 15 Jan 2024 10:00:00 +0000 (UTC)", 1705312800000},
      {u"Mon, 15 Jan 2024 10:00:00 +05:30", 1705293000000},
      {u"15 Jan 2024 10:00:00 EST", 1705330800000},
      {u"15 Jan 2024 10:00 GMT-0800", 1705341600000},
      {u"15 Jan 24 10:00 +0000", 1705312800000},
      {u"15 Jan 75", 158994000000},
      {u"Jan 5", 978670800000},
      {u"September 5 2024 00:00 Z", 1725494400000},
      {u"1/15/2024", 1705294800000},
      {u"2024/01/15", 1705294800000},
      {u"15 Jan 2024 10:00 pm +0000", 1705356000000},
      {u"15 Jan 2024 13:00 pm", std::nullopt},
      {u"foo 15 Jan 2024", 1705294800000},
      {u"15 Jan 2024 foo", std::nullopt},
      {u"foo15 Jan 2024", std::nullopt},
      {u"", std::nullopt},
      {u"32 Jan 2024", std::nullopt},
      {u"15 Jan 2024 10:00:00 +99999", std::nullopt},
      // A local hour skipped by the clock change takes the offset before it; a repeated
      // one its earlier instant.
      {u"2024-03-10 02:30", 1710055800000},
      {u"2024-11-03 01:30", 1730611800000},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.text));
    EXPECT_EQ(NativeJSDate::parse(c.text, newYork()), c.expected);
  }
}

TEST(NativeJSDateTests, StopsAtANulUnit) {
  JSString text = u"15 Jan 2024";
  // Appended as a single unit because a literal would end at it. What follows the zero would
  // otherwise make the text invalid; the result is that of the date alone.
  text += char16_t{0};
  text += u"garbage 99";
  EXPECT_EQ(NativeJSDate::parse(text, newYork()), 1705294800000);
}

TEST(NativeJSDateTests, RangeLimits) {
  // 8.64e15 ms is 100000000 days, the last instant a JavaScript date can hold; one second more is
  // refused. A year of minus zero is refused as well.
  EXPECT_EQ(NativeJSDate::parse(u"+275760-09-13T00:00:00Z", newYork()), 8.64e15);
  EXPECT_EQ(NativeJSDate::parse(u"+275760-09-13T00:00:01Z", newYork()), std::nullopt);
  EXPECT_EQ(NativeJSDate::parse(u"-000000-01-01T00:00Z", newYork()), std::nullopt);
}

TEST(NativeJSDateTests, CivilDaysRoundTrip) {
  EXPECT_EQ(NativeJSDate::daysFromCivil(1970, 1, 1), 0);
  // A day past the end of its month runs on into the next: February has 29 days here, so day 30 is
  // March 1.
  EXPECT_EQ(NativeJSDate::daysFromCivil(2024, 2, 30), NativeJSDate::daysFromCivil(2024, 3, 1));
  // The values take in days before 1970, day 0 and the last day of the date range, as negative
  // days are where rounding in the division tends to go wrong.
  for (std::int64_t days : {-719468LL, -1LL, 0LL, 19737LL, 100000000LL}) {
    NativeJSDate::CivilDate date = NativeJSDate::civilFromDays(days);
    EXPECT_EQ(NativeJSDate::daysFromCivil(date.year, date.month, date.day), days);
  }
}

TEST(NativeJSDateTests, HostileTextStaysLinear) {
  for (char16_t unit : {u'(', u'1', u'a', u'-', u' '}) {
    // 1 << 20 is 1048576 units, so work that grew with the square of the length would take about
    // 10^12 steps and the test would seem to hang. No time is measured; only the refusal is
    // checked.
    JSString text(1 << 20, unit);
    EXPECT_EQ(NativeJSDate::parse(text, newYork()), std::nullopt);
  }
}

}  // namespace
}  // namespace letterwise
