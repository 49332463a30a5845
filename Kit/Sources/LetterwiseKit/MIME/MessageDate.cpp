/*
 * Parses header text with NativeJSDate, then lets isShowable veto the result by its UTC year.
 */
#include "LetterwiseKit/MIME/MessageDate.hpp"

#include <cmath>

#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"

namespace letterwise::MessageDate {
namespace {

constexpr double millisecondsPerDay = 86400000;

}  // namespace

std::optional<double> parse(JSStringView text, const TimeZone& zone) {
  std::optional<double> milliseconds = NativeJSDate::parse(text, zone);
  if (!milliseconds || !isShowable(*milliseconds)) return std::nullopt;
  return milliseconds;
}

bool isShowable(double milliseconds) {
  // Casting NaN or an infinity to an integer below would be undefined.
  if (!std::isfinite(milliseconds)) return false;
  // Floor keeps instants before 1970 on their own day: -1 ms gives day -1, not 0.
  const auto days = static_cast<std::int64_t>(std::floor(milliseconds / millisecondsPerDay));
  const std::int64_t year = NativeJSDate::civilFromDays(days).year;
  return year >= 1 && year <= 9999;
}

}  // namespace letterwise::MessageDate
