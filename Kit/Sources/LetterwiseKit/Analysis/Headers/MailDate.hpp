#pragma once

// Dates of Internet mail headers (RFC 5322 with the obsolete forms real mail still has):
// the Date header and the time stamp of a Received header.

#include <array>
#include <optional>
#include <string_view>

#include "LetterwiseKit/Model/Date.hpp"

namespace letterwise::MailDate {

// Prefixes of day names; only the first three characters of a token are compared.
inline constexpr std::array<std::string_view, 7> days{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// Month prefixes; the position plus one is the month number.
inline constexpr std::array<std::string_view, 12> months{"jan", "feb", "mar", "apr", "may", "jun",
                                                         "jul", "aug", "sep", "oct", "nov", "dec"};

struct Zone {
  std::string_view name;  // lower case
  int offsetMinutes;
};

inline constexpr std::array<Zone, 12> zones{{
    {"ut", 0},     {"utc", 0},    {"gmt", 0},    {"z", 0},      {"est", -300}, {"edt", -240},
    {"cst", -360}, {"cdt", -300}, {"mst", -420}, {"mdt", -360}, {"pst", -480}, {"pdt", -420},
}};

// Day-first or month-first, with or without a day name, seconds or zone. Invalid calendar
// dates and out-of-range times give nothing rather than a shifted date; an unknown zone
// counts as UTC.
std::optional<Date> parse(std::string_view text);

}  // namespace letterwise::MailDate
