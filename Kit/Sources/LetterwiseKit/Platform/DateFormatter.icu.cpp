/*
 * Formats instants through ICU's C++ classes and hands these functions to the rest of the library
 * as pointers in an ICUModule, which addDates fills. The style and pattern functions build a
 * formatter for one call and drop it. The skeleton functions split that work: makeSkeletonFormat
 * builds a formatter once, formatWith uses it any number of times, and freeDateFormat ends it. A
 * formatter that cannot be made shows as an empty string or a null pointer, not as an exception.
 */
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

// Completes the type that DateFormatter.hpp only declares, so its users hold a pointer without
// seeing ICU's headers.
struct ICUDateFormat {
  std::unique_ptr<icu::SimpleDateFormat> format;
};

namespace icuModule {
namespace {

// The library names the styles by these numbers (DateFormatter.cpp).
static_assert(icu::DateFormat::kFull == 0 && icu::DateFormat::kLong == 1 && icu::DateFormat::kNone == -1);

// The caller owns the zone; each use here passes it straight to adoptTimeZone, which takes it
// over. For an identifier it does not know, ICU gives GMT, not null.
icu::TimeZone* zoneNamed(const std::string& zone) {
  return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone));
}

std::string formatted(const icu::DateFormat& format, double milliseconds) {
  icu::UnicodeString text;
  format.format(static_cast<UDate>(milliseconds), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string formatDateStyle(double milliseconds, int dateStyle, int timeStyle, std::string_view locale,
                            const std::string& zone) {
  // ICU wants a null-terminated name, which a string_view does not promise, hence the copy.
  icu::Locale icuLocale(std::string(locale).c_str());
  const auto dates = static_cast<icu::DateFormat::EStyle>(dateStyle);
  const auto times = static_cast<icu::DateFormat::EStyle>(timeStyle);
  // With kNone for the time, as formatLongDate asks, the date-only factory is used; other time
  // styles get the combined one.
  std::unique_ptr<icu::DateFormat> format(times == icu::DateFormat::kNone
                                              ? icu::DateFormat::createDateInstance(dates, icuLocale)
                                              : icu::DateFormat::createDateTimeInstance(dates, times, icuLocale));
  if (!format) return {};
  format->adoptTimeZone(zoneNamed(zone));
  return formatted(*format, milliseconds);
}

std::string formatDatePattern(double milliseconds, std::string_view pattern, std::string_view locale,
                              const std::string& zone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(std::string(pattern)),
                               icu::Locale(std::string(locale).c_str()), status);
  if (U_FAILURE(status)) return {};
  format.adoptTimeZone(zoneNamed(zone));
  return formatted(format, milliseconds);
}

// The result belongs to the caller, which gives it back through freeDateFormat;
// TemplateDateFormatter does so by its unique_ptr's deleter. Null when any step fails.
ICUDateFormat* makeSkeletonFormat(std::string_view skeleton, std::string_view locale, const std::string& zone) {
  icu::Locale icuLocale(std::string(locale).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status) || !generator) return nullptr;
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  if (U_FAILURE(status)) return nullptr;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(zoneNamed(zone));
  return new ICUDateFormat{std::move(format)};
}

std::string formatWith(const ICUDateFormat& format, double milliseconds) {
  return formatted(*format.format, milliseconds);
}

// The delete has to stand here, where ICUDateFormat is complete and its SimpleDateFormat can be
// destroyed with it.
void freeDateFormat(ICUDateFormat* format) { delete format; }

}  // namespace

void addDates(ICUModule& module) {
  module.formatDateStyle = formatDateStyle;
  module.formatDatePattern = formatDatePattern;
  module.makeSkeletonFormat = makeSkeletonFormat;
  module.formatWith = formatWith;
  module.freeDateFormat = freeDateFormat;
}

}  // namespace icuModule
}  // namespace letterwise
