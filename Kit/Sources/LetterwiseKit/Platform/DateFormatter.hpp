#pragma once

// Dates in the words and order of a locale, for the few places that show one to the reader.

#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {

// The locale's full date and long time style in the zone: "Tuesday, March 5, 2024 at 2:07:09 PM
// Central European Standard Time" and the like. An unknown locale falls back to the root
// locale's words.
std::string formatFullDateLongTime(Date date, std::string_view locale, const TimeZone& zone);

// The locale's long date style without a time: "March 5, 2024".
std::string formatLongDate(Date date, std::string_view locale, const TimeZone& zone);

// A fixed pattern of ICU's date symbols ("yyyy-MM-dd") in the POSIX locale, so the digits and
// the calendar never follow the user's locale.
std::string formatFixedPattern(Date date, std::string_view pattern, const TimeZone& zone);

}  // namespace letterwise
