/*
 * Compiles patterns and runs searches with ICU, offering both through the ICUModule table that
 * addRegex fills. Each search makes its own matcher from the compiled pattern, so no position
 * carries over between calls. ICU reports failures as status codes: compiling turns one into an
 * exception, while a search gives no match or the matches found so far.
 */
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/Regex.hpp"

namespace letterwise {

struct ICURegex {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace icuModule {
namespace {

// The caller owns the returned object and hands it back to freeRegex.
ICURegex* compileRegex(std::string_view pattern, unsigned options) {
  // Regex's option bits are its own numbers, so each is translated: options 5 sets ICU's
  // case-insensitive and dot-all flags.
  uint32_t flags = 0;
  if (options & Regex::caseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & Regex::multiline) flags |= UREGEX_MULTILINE;
  if (options & Regex::dotAll) flags |= UREGEX_DOTALL;
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, parseError, status));
  if (U_FAILURE(status)) throw std::invalid_argument("bad regular expression: " + std::string(pattern));
  return new ICURegex{std::move(compiled)};
}

void freeRegex(ICURegex* regex) { delete regex; }

std::optional<Regex::Match> firstMatch(const ICURegex& regex, std::u16string_view text, std::size_t from) {
  UErrorCode status = U_ZERO_ERROR;
  // A read-only alias: no copy of the searched text.
  icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
  // The matcher refers to the alias and the alias to the caller's text, so both must outlive it;
  // being declared later, the matcher is destroyed first.
  std::unique_ptr<icu::RegexMatcher> matcher(regex.pattern->matcher(alias, status));
  if (U_FAILURE(status)) return std::nullopt;
  // Starts at the offset without cutting the text, so the match's offsets still count from the
  // start of the whole text.
  if (!matcher->find(static_cast<int64_t>(from), status) || U_FAILURE(status)) return std::nullopt;
  Regex::Match match{static_cast<std::size_t>(matcher->start(status)), static_cast<std::size_t>(matcher->end(status))};
  if (U_FAILURE(status)) return std::nullopt;
  return match;
}

std::vector<Regex::Match> allMatches(const ICURegex& regex, std::u16string_view text) {
  std::vector<Regex::Match> matches;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString alias(false, text.data(), static_cast<int32_t>(text.size()));
  std::unique_ptr<icu::RegexMatcher> matcher(regex.pattern->matcher(alias, status));
  if (U_FAILURE(status)) return matches;
  // find() resumes after the previous match and steps past empty ones by itself, so the
  // loop ends after at most one pass over the text.
  while (matcher->find(status) && U_SUCCESS(status)) {
    const auto start = static_cast<std::size_t>(matcher->start(status));
    // The end lies one past the last matched unit: "b+" in "abbc" gives 1 and 3, and an empty
    // match has both equal.
    const auto end = static_cast<std::size_t>(matcher->end(status));
    if (U_FAILURE(status)) break;
    matches.push_back({start, end});
  }
  return matches;
}

}  // namespace

// Regex reaches these functions only through the table, so it must be filled before a pattern is
// compiled.
void addRegex(ICUModule& module) {
  module.compileRegex = compileRegex;
  module.freeRegex = freeRegex;
  module.firstMatch = firstMatch;
  module.allMatches = allMatches;
}

}  // namespace icuModule
}  // namespace letterwise
