#pragma once

// The date of a message: its Date header read the way the script engine's Date.parse reads
// it, kept only when it falls in a year a calendar shows. Both engines read every Date header
// through here and keep every date they take from a file to the same years, so a message has
// one date whichever engine reads it.

#include <optional>

#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::MessageDate {

// Milliseconds since 1970-01-01T00:00:00Z of a Date header's text, or none for text that
// names no instant or names one outside the years 1 to 9999.
std::optional<double> parse(JSStringView text, const TimeZone& zone);

// Whether an instant, in milliseconds since 1970, falls in the years 1 to 9999 (UTC).
bool isShowable(double milliseconds);

}  // namespace letterwise::MessageDate
