/*
 * Reads a mail date by the position of its tokens rather than by a grammar. parse strips comments,
 * turns commas into spaces, cuts the text at white space, drops a leading day name and then takes
 * day and month, year, time and zone from fixed places. The helpers fill a Fields value in the
 * sender's local time; utcSeconds counts it as if it were UTC, and the zone offset is subtracted
 * last. A token that cannot be read ends the parse with nothing, except the zone, which falls back
 * to zero.
 */
#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Platform/Graphemes.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise::MailDate {
namespace {

struct Fields {
  std::int64_t year, month, day, hour, minute, second;
};

std::vector<std::string_view> tokensOf(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
  // Runs one step past the end so the last token is closed like the others; runs of white space
  // add no empty token.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n') {
      if (i > start) tokens.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return tokens;
}

std::string lowerPrefix3(std::string_view token) { return unicode::toLowerFull(unicode::graphemePrefix(token, 3)); }

std::optional<std::int64_t> monthNumber(std::string_view token) {
  const auto prefix = lowerPrefix3(token);
  const auto it = std::find(months.begin(), months.end(), prefix);
  if (it == months.end()) return std::nullopt;
  return (it - months.begin()) + 1;
}

// The number of characters written decides the century, not the value: "49" is 2049, "50" is 1950,
// "102" is 2002, while "0024" stays 24.
std::optional<std::int64_t> yearOf(std::string_view token) {
  const auto year = parseDecimalInteger(token);
  if (!year) return std::nullopt;
  const std::size_t length = token.size();  // ASCII only, once it reads as a number
  if (length <= 2) return *year < 50 ? *year + 2000 : *year + 1900;
  if (length == 3) return *year + 1900;
  return *year;
}

// "10:07", "10:07:30"; empty pieces are dropped, so "10::07" is 10:07.
bool readTime(std::string_view token, Fields& fields) {
  std::vector<std::int64_t> values;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= token.size(); ++i) {
    if (i == token.size() || token[i] == ':') {
      if (i > start) {
        const auto value = parseDecimalInteger(token.substr(start, i - start));
        // A fourth piece fails here, before it is stored.
        if (!value || values.size() == 3) return false;
        values.push_back(*value);
      }
      start = i + 1;
    }
  }
  if (values.size() < 2) return false;
  fields.hour = values[0];
  fields.minute = values[1];
  fields.second = values.size() == 3 ? values[2] : 0;
  return fields.hour >= 0 && fields.hour <= 23 && fields.minute >= 0 && fields.minute <= 59 && fields.second >= 0 &&
         fields.second <= 60;  // a leap second is accepted and carries over
}

// Minutes east of UTC: "+0530" gives 5 * 60 + 30 = 330 and "-0800" gives -480. The token must not
// be empty, since front() is read at once; tokensOf yields no empty ones.
std::int64_t offsetMinutes(std::string_view token) {
  if ((token.front() == '+' || token.front() == '-') && token.size() == 5) {
    if (const auto n = parseDecimalInteger(token.substr(1))) {
      const std::int64_t minutes = (*n / 100) * 60 + (*n % 100);
      return token.front() == '-' ? -minutes : minutes;
    }
  }
  const auto lower = unicode::toLowerFull(token);
  for (const auto& zone : zones)
    if (zone.name == lower) return zone.offsetMinutes;
  return 0;
}

// The proleptic Gregorian calendar at UTC; a date whose day of the month would carry over
// (31 April, a leap second at midnight) is no date.
std::optional<double> utcSeconds(const Fields& f) {
  // Keeps the 64-bit arithmetic on seconds below far from overflow.
  if (f.year < INT32_MIN || f.year > INT32_MAX) return std::nullopt;
  constexpr std::int64_t secondsPerDay = 86400;
  const std::int64_t seconds = NativeJSDate::daysFromCivil(f.year, static_cast<int>(f.month), static_cast<int>(f.day)) *
                                   secondsPerDay +
                               f.hour * 3600 + f.minute * 60 + f.second;
  // Rounds down, not toward zero: one second before 1970 is -1 and must fall on day -1, where
  // plain division would give day 0.
  const std::int64_t days = seconds >= 0 ? seconds / secondsPerDay : (seconds - secondsPerDay + 1) / secondsPerDay;
  if (NativeJSDate::civilFromDays(days).day != f.day) return std::nullopt;
  return static_cast<double>(seconds);
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
  std::string cleaned = HeaderText::strippingComments(text);
  std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
  auto tokens = tokensOf(cleaned);
  if (tokens.size() < 4) return std::nullopt;
  const auto dayName = lowerPrefix3(tokens.front());
  if (std::find(days.begin(), days.end(), dayName) != days.end()) tokens.erase(tokens.begin());
  // Checked again because the day name is gone: "Mon, 1 Jan 2024" had four tokens and now has
  // three, and tokens[3] is read below.
  if (tokens.size() < 4) return std::nullopt;

  Fields fields{};
  std::optional<std::int64_t> month;
  if (const auto day = parseDecimalInteger(tokens[0])) {
    fields.day = *day;
    month = monthNumber(tokens[1]);
  } else {
    month = monthNumber(tokens[0]);
    const auto secondDay = parseDecimalInteger(tokens[1]);
    if (!secondDay) return std::nullopt;
    fields.day = *secondDay;
  }
  if (!month || fields.day < 1 || fields.day > 31) return std::nullopt;
  fields.month = *month;

  const auto year = yearOf(tokens[2]);
  if (!year) return std::nullopt;
  fields.year = *year;
  if (!readTime(tokens[3], fields)) return std::nullopt;
  const std::int64_t offset = tokens.size() > 4 ? offsetMinutes(tokens[4]) : 0;

  const auto seconds = utcSeconds(fields);
  if (!seconds) return std::nullopt;
  // Local time minus offset is UTC: 10:00 +0200 is 08:00.
  return Date::fromUnixSeconds(*seconds - static_cast<double>(offset) * 60.0);
}

}  // namespace letterwise::MailDate
