#include "LetterwiseKit/Platform/DateFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <memory>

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
  icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
  return formatted(format.get(), date, zone);
}

std::string formatFixedPattern(Date date, std::string_view pattern, const TimeZone& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(std::string(pattern)), icu::Locale("en_US_POSIX"),
                               status);
  if (U_FAILURE(status)) return {};
  return formatted(&format, date, zone);
}

}  // namespace letterwise
