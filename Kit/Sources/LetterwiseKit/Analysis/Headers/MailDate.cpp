#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Platform/Graphemes.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise::MailDate {
namespace {

struct Fields {
  std::int64_t year, month, day, hour, minute, second;
};

std::vector<std::string_view> tokensOf(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t start = 0;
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

// The Gregorian calendar at UTC, carrying over as calendar arithmetic does; a date whose day
// of the month changed on the way (31 April, a leap second at midnight) is no date.
std::optional<double> utcSeconds(const Fields& f) {
  if (f.year < INT32_MIN || f.year > INT32_MAX) return std::nullopt;
  // Making a calendar loads zone and locale data; each thread keeps one.
  thread_local std::unique_ptr<icu::GregorianCalendar> shared;
  UErrorCode status = U_ZERO_ERROR;
  if (!shared) {
    shared = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), icu::Locale::getRoot(), status);
    if (U_FAILURE(status)) {
      shared.reset();
      return std::nullopt;
    }
  }
  icu::GregorianCalendar& calendar = *shared;
  calendar.clear();
  calendar.set(UCAL_YEAR, static_cast<int32_t>(f.year));
  calendar.set(UCAL_MONTH, static_cast<int32_t>(f.month - 1));
  calendar.set(UCAL_DATE, static_cast<int32_t>(f.day));
  calendar.set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(f.hour));
  calendar.set(UCAL_MINUTE, static_cast<int32_t>(f.minute));
  calendar.set(UCAL_SECOND, static_cast<int32_t>(f.second));
  const UDate millis = calendar.getTime(status);
  if (U_FAILURE(status)) return std::nullopt;
  const int32_t dayBack = calendar.get(UCAL_DATE, status);
  if (U_FAILURE(status) || dayBack != f.day) return std::nullopt;
  return millis / 1000.0;
}

}  // namespace

std::optional<Date> parse(std::string_view text) {
  std::string cleaned = HeaderText::strippingComments(text);
  std::replace(cleaned.begin(), cleaned.end(), ',', ' ');
  auto tokens = tokensOf(cleaned);
  if (tokens.size() < 4) return std::nullopt;
  const auto dayName = lowerPrefix3(tokens.front());
  if (std::find(days.begin(), days.end(), dayName) != days.end()) tokens.erase(tokens.begin());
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
  return Date::fromUnixSeconds(*seconds - static_cast<double>(offset) * 60.0);
}

}  // namespace letterwise::MailDate
