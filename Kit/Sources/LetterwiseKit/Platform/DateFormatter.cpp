#include "LetterwiseKit/Platform/DateFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

namespace letterwise {

namespace {

std::string formatted(icu::DateFormat* format, Date date, const TimeZone& zone) {
  if (!format) return {};
  const std::string id = zone.identifier();
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.milliseconds()), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string formatFullDateLongTime(Date date, std::string_view locale, const TimeZone& zone) {
  icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kLong, icuLocale));
  return formatted(format.get(), date, zone);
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
  icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
  std::string text = formatted(format.get(), date, zone);
  last = Answer{date.milliseconds(), std::string(locale), zoneName, text};
  return text;
}

std::string formatFixedPattern(Date date, std::string_view pattern, const TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(std::string(pattern)), icu::Locale("en_US_POSIX"),
                               status);
  if (U_FAILURE(status)) return {};
  return formatted(&format, date, zone);
}

struct TemplateDateFormatter::Format {
  std::unique_ptr<icu::SimpleDateFormat> icu;
};

TemplateDateFormatter::TemplateDateFormatter(std::string_view skeleton, std::string_view locale, const TimeZone& zone)
    : format_(std::make_unique<Format>()) {
  icu::Locale icuLocale(std::string(locale).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status) || !generator) return;
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  if (U_FAILURE(status)) return;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return;
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
  format_->icu = std::move(format);
}

TemplateDateFormatter::~TemplateDateFormatter() = default;

std::string TemplateDateFormatter::format(Date date) const {
  if (!format_->icu) return {};
  icu::UnicodeString text;
  format_->icu->format(static_cast<UDate>(date.milliseconds()), text);
  std::string out;
  text.toUTF8String(out);
  return out;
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
