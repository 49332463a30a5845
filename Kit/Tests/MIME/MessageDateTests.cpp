/*
 * Checks that a date counts only within the years 1 to 9999, first on raw milliseconds since 1970
 * and then on header text, where a date outside that range gives nullopt just as unreadable text
 * does.
 */
#include "LetterwiseKit/MIME/MessageDate.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace letterwise {
namespace {

TEST(MessageDateTests, OnlyTheYearsOneToNineThousandNineHundredNinetyNineAreShown) {
  constexpr double firstInstant = -62135596800000;  // 0001-01-01T00:00:00Z
  constexpr double lastInstant = 253402300799999;   // 9999-12-31T23:59:59.999Z
  EXPECT_TRUE(MessageDate::isShowable(firstInstant));
  EXPECT_FALSE(MessageDate::isShowable(firstInstant - 1));
  EXPECT_TRUE(MessageDate::isShowable(lastInstant));
  EXPECT_FALSE(MessageDate::isShowable(lastInstant + 1));
  EXPECT_TRUE(MessageDate::isShowable(0));
  EXPECT_FALSE(MessageDate::isShowable(NAN));
  EXPECT_FALSE(MessageDate::isShowable(INFINITY));
  // The earliest instant a JavaScript Date can hold is refused too, so being a valid script date
  // is not enough to be shown.
  EXPECT_FALSE(MessageDate::isShowable(-8640000000000000));
}

TEST(MessageDateTests, AHeaderOutsideThoseYearsIsNoDate) {
  const TimeZone utc = TimeZone::utc();
  EXPECT_EQ(MessageDate::parse(u"Mon, 15 Jan 2024 10:00:00 +0000", utc), 1705312800000);
  EXPECT_EQ(MessageDate::parse(u"-000001-06-01T00:00:00Z", utc), std::nullopt);
  EXPECT_EQ(MessageDate::parse(u"+010000-01-01T00:00:00Z", utc), std::nullopt);
  EXPECT_EQ(MessageDate::parse(u"Fri, 31 Dec -271821 23:59:59 -2359", utc), std::nullopt);
  EXPECT_EQ(MessageDate::parse(u"the day after tomorrow", utc), std::nullopt);
}

}  // namespace
}  // namespace letterwise
