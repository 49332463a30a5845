#include "LetterwiseKit/Platform/DateFormatter.hpp"

#include <gtest/gtest.h>

namespace letterwise {
namespace {

// A long date is asked for again and again with the same words (a printout's every page), and
// each answer still follows the moment, the locale and the zone of its own question.
TEST(DateFormatterTests, ALongDateFollowsEachQuestionAskedInARow) {
  const Date evening = Date::fromMilliseconds(1709668800000.0);  // 2024-03-05 20:00 UTC
  const Date nextDay = Date::fromMilliseconds(1709668800000.0 + 86400000.0);
  const TimeZone tokyo = *TimeZone::named("Asia/Tokyo");
  EXPECT_EQ(formatLongDate(evening, "en_US", TimeZone::utc()), "March 5, 2024");
  EXPECT_EQ(formatLongDate(evening, "en_US", TimeZone::utc()), "March 5, 2024");
  EXPECT_EQ(formatLongDate(evening, "de_DE", TimeZone::utc()), "5. März 2024");
  EXPECT_EQ(formatLongDate(evening, "de_DE", tokyo), "6. März 2024");
  EXPECT_EQ(formatLongDate(nextDay, "de_DE", tokyo), "7. März 2024");
  EXPECT_EQ(formatLongDate(evening, "en_US", TimeZone::utc()), "March 5, 2024");
}

}  // namespace
}  // namespace letterwise
