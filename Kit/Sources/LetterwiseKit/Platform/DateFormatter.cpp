#include "LetterwiseKit/Platform/DateFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <memory>

namespace letterwise {

std::string formatFullDateLongTime(Date date, std::string_view locale, const TimeZone& zone) {
  icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kLong, icuLocale));
  if (!format) return {};
  const std::string id = zone.identifier();
  format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
  icu::UnicodeString text;
  format->format(static_cast<UDate>(date.milliseconds()), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace letterwise
