/*
 * Checks that a zone looked up by name gives its offset from UTC, in milliseconds, at an instant
 * counted in milliseconds since 1970, and that an unknown name gives no zone.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {
namespace {

// A double, so that half-hour zones can be written as a multiple: 5.5 * 3600000 is exactly
// 19800000.
constexpr double hour = 3600000.0;

TEST(TimeZoneTests, OffsetsFollowDaylightSavingOfTheNamedZone) {
  const std::optional<TimeZone> newYork = TimeZone::named("America/New_York");
  ASSERT_TRUE(newYork);
  EXPECT_EQ(newYork->offsetAt(1705312800000), -5 * hour) << "15 January 2024, standard time";
  EXPECT_EQ(newYork->offsetAt(1720000000000), -4 * hour) << "3 July 2024, daylight saving time";
  const std::optional<TimeZone> kolkata = TimeZone::named("Asia/Kolkata");
  ASSERT_TRUE(kolkata);
  EXPECT_EQ(kolkata->offsetAt(0), 5.5 * hour);
}

TEST(TimeZoneTests, UTCHasNoOffsetAndUnknownNamesNoZone) {
  EXPECT_EQ(TimeZone::utc().offsetAt(1720000000000), 0);
  EXPECT_FALSE(TimeZone::named("Nowhere/Atlantis"));
  EXPECT_FALSE(TimeZone::named(""));
  // A copy shares the zone it was made from.
  TimeZone copy = *TimeZone::named("Europe/Berlin");
  TimeZone other = copy;
  EXPECT_EQ(other.offsetAt(1720000000000), 2 * hour);
}

}  // namespace
}  // namespace letterwise
