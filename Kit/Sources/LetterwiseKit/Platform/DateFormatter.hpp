#pragma once

// Dates in the words and order of a locale, for the few places that show one to the reader.

#include <memory>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {

struct ICUDateFormat;

// The locale's full date and long time style in the zone: "Tuesday, March 5, 2024 at 2:07:09 PM
// Central European Standard Time" and the like. An unknown locale falls back to the root
// locale's words.
std::string formatFullDateLongTime(Date date, std::string_view locale, const TimeZone& zone);

// The locale's long date style without a time: "March 5, 2024".
std::string formatLongDate(Date date, std::string_view locale, const TimeZone& zone);

// A fixed pattern of ICU's date symbols ("yyyy-MM-dd") in the POSIX locale, so the digits and
// the calendar never follow the user's locale.
std::string formatFixedPattern(Date date, std::string_view pattern, const TimeZone& zone);

// Dates from a template of ICU date fields ("MMMd", "yMMMd"), which the locale's pattern
// generator turns into its own order and words: "Mar 5" in English, "5. März" in German.
// Made once, it formats any number of dates.
class TemplateDateFormatter {
 public:
  TemplateDateFormatter(std::string_view skeleton, std::string_view locale, const TimeZone& zone);
  ~TemplateDateFormatter();
  TemplateDateFormatter(const TemplateDateFormatter&) = delete;
  TemplateDateFormatter& operator=(const TemplateDateFormatter&) = delete;

  std::string format(Date date) const;

 private:
  struct Free {
    void operator()(ICUDateFormat* format) const;
  };
  std::unique_ptr<ICUDateFormat, Free> format_;
};

// The year of the instant in the Gregorian calendar, in the zone.
int gregorianYear(Date date, const TimeZone& zone);

}  // namespace letterwise
