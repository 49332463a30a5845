#pragma once

// Date header text to an instant, read the way the script engine's Date.parse reads it:
// the ISO date-time form first, then the lenient legacy forms real mailers write (month
// names, zone abbreviations, AM/PM, comments, numeric day orders). Times without a zone
// are local times of the zone the caller passes, so results never depend on the machine.

#include <cstdint>
#include <optional>

#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeJSDate {

// Milliseconds since 1970-01-01T00:00:00Z (integral), or none for a date that cannot be read.
std::optional<double> parse(JSStringView text, const TimeZone& zone);

// A local wall-clock time (milliseconds, read as if it were UTC) to the instant it names in
// the zone. A repeated hour takes its earlier instant; a skipped hour is read with the
// offset in force before the change.
double localToUTC(double localMs, const TimeZone& zone);

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12); days past the end of a
// month run into the next one.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1;  // 1-12
  int day = 1;
};
CivilDate civilFromDays(std::int64_t days);

}  // namespace letterwise::NativeJSDate
