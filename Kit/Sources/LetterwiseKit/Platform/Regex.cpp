#include "LetterwiseKit/Platform/Regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <stdexcept>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

Regex::Regex(std::string_view pattern, unsigned options) {
  uint32_t flags = 0;
  if (options & caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & multiline) flags |= UREGEX_MULTILINE;
  if (options & dotAll) flags |= UREGEX_DOTALL;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  pattern_.reset(icu::RegexPattern::compile(source, flags, parseError, status));
  if (U_FAILURE(status)) throw std::invalid_argument("bad regular expression: " + std::string(pattern));
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Regex::Match> Regex::firstMatch(std::u16string_view text, std::size_t from) const {
  if (from > text.size()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // A read-only alias: no copy of the searched text.
  icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(alias, status));
  if (U_FAILURE(status)) return std::nullopt;
  if (!matcher->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  Match match{static_cast<std::size_t>(matcher->start(status)), static_cast<std::size_t>(matcher->end(status))};
  if (U_FAILURE(status)) return std::nullopt;
  return match;
}

std::vector<Regex::Match> Regex::allMatches(std::u16string_view text) const {
  std::vector<Match> matches;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(pattern_->matcher(alias, status));
  if (U_FAILURE(status)) return matches;
  // find() resumes after the previous match and steps past empty ones by itself, so the
  // loop ends after at most one pass over the text.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const auto start = static_cast<std::size_t>(matcher->start(status));
    const auto end = static_cast<std::size_t>(matcher->end(status));
    if (U_FAILURE(status)) break;
    matches.push_back({start, end});
  }
  return matches;
}

std::u16string Regex::replaceAll(std::u16string_view text, std::u16string_view replacement) const {
  std::u16string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Match& match : allMatches(text)) {
    out.append(text.substr(copied, match.start - copied));
    out.append(replacement);
    copied = match.end;
  }
  out.append(text.substr(copied));
  return out;
}

bool Regex::search(std::u16string_view text) const { return firstMatch(text).has_value(); }

bool Regex::search(std::string_view utf8) const { return search(utf8ToUtf16(utf8)); }

}  // namespace letterwise
