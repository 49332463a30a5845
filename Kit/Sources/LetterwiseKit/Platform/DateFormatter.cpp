#include "LetterwiseKit/Platform/DateFormatter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

namespace {

// ICU's DateFormat::EStyle.
constexpr int fullStyle = 0;
constexpr int longStyle = 1;
constexpr int noStyle = -1;

}  // namespace

std::string formatFullDateLongTime(Date date, std::string_view locale, const TimeZone& zone) {
  return ICUModule::get().formatDateStyle(date.milliseconds(), fullStyle, longStyle, locale, zone.identifier());
}

std::string formatLongDate(Date date, std::string_view locale, const TimeZone& zone) {
  // A printout asks for the same date at the foot of every page, and making the locale's
  // formatter cost more than drawing the foot: the last answer is kept.
  struct Answer {
    double milliseconds;
    std::string locale;
    std::string zone;
    std::string text;
  };
  thread_local std::optional<Answer> last;
  const std::string zoneName = zone.identifier();
  if (last && last->milliseconds == date.milliseconds() && last->locale == locale && last->zone == zoneName)
    return last->text;
  std::string text = ICUModule::get().formatDateStyle(date.milliseconds(), longStyle, noStyle, locale, zoneName);
  last = Answer{date.milliseconds(), std::string(locale), zoneName, text};
  return text;
}

std::string formatFixedPattern(Date date, std::string_view pattern, const TimeZone& zone) {
  return ICUModule::get().formatDatePattern(date.milliseconds(), pattern, "en_US_POSIX", zone.identifier());
}

void TemplateDateFormatter::Free::operator()(ICUDateFormat* format) const { ICUModule::get().freeDateFormat(format); }

TemplateDateFormatter::TemplateDateFormatter(std::string_view skeleton, std::string_view locale, const TimeZone& zone)
    : format_(ICUModule::get().makeSkeletonFormat(skeleton, locale, zone.identifier())) {}

TemplateDateFormatter::~TemplateDateFormatter() = default;

std::string TemplateDateFormatter::format(Date date) const {
  if (!format_) return {};
  return ICUModule::get().formatWith(*format_, date.milliseconds());
}

int gregorianYear(Date date, const TimeZone& zone) {
  using namespace std::chrono;
  const double local = date.milliseconds() + zone.offsetAt(date.milliseconds());
  if (!std::isfinite(local)) return 0;
  // Far beyond any date a message carries, and well inside what the cast and the calendar take.
  const double dayCount = std::clamp(std::floor(local / 86'400'000.0), -1e7, 1e7);
  const auto days = sys_days{} + std::chrono::days{static_cast<std::int64_t>(dayCount)};
  return static_cast<int>(year_month_day{days}.year());
}

}  // namespace letterwise
