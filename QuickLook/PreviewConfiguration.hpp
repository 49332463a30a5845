#pragma once

// The preview's settings from its Info.plist, read as pure functions so that every odd value
// has one answer in any process locale.

#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Loading/MessageLoader.hpp"

namespace letterwise::PreviewConfiguration {

// LWPreviewByteLimitMB: a whole base-10 number of mebibytes greater than 0, with an optional
// sign. Anything else, and a count whose bytes overflow 64 bits, gives the per-format limits.
MessageLoader::Limit byteLimit(const std::optional<std::string>& value);

inline constexpr double defaultWatchdogSeconds = 20;

// LWWatchdogSeconds: the whole string as a floating-point number; missing or not a number
// gives 20. A value not greater than 0 (NaN included) turns the watchdog off.
double watchdogSeconds(const std::optional<std::string>& value);

// The longest wait the main queue's timer can hold. A watchdog longer than that, or infinite,
// arms no timer: a delay past the timer's range must not wrap round and fire at once.
inline constexpr double longestWatchdogSeconds = 2'147'483.0;
bool armsWatchdog(double seconds);

// "The preview stopped after 2.5 s.": the shortest form that reads back as the same number,
// with ".0" when it would otherwise look like a whole number.
std::string stoppedDetail(double seconds);

}  // namespace letterwise::PreviewConfiguration
