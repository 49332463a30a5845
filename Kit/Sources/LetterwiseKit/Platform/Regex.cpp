/*
 * Forwards compiling, searching and freeing to the functions that ICUModule::get() offers, so no
 * ICU header is needed here. The compiled pattern is an opaque pointer that goes back to the same
 * module to be freed. Replacing is done here, on the matches the module finds.
 */
#include "LetterwiseKit/Platform/Regex.hpp"

#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

Regex::Regex(std::string_view pattern, unsigned options) : pattern_(ICUModule::get().compileRegex(pattern, options)) {}

void Regex::Free::operator()(ICURegex* regex) const { ICUModule::get().freeRegex(regex); }

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<Regex::Match> Regex::firstMatch(std::u16string_view text, std::size_t from) const {
  // An offset equal to the length passes, so a pattern that can match nothing may still match at
  // the end.
  if (from > text.size()) return std::nullopt;
  return ICUModule::get().firstMatch(*pattern_, text, from);
}

std::vector<Regex::Match> Regex::allMatches(std::u16string_view text) const {
  return ICUModule::get().allMatches(*pattern_, text);
}

std::u16string Regex::replaceAll(std::u16string_view text, std::u16string_view replacement) const {
  std::u16string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  // Copies the gap before each match, then the replacement: "abcd" with matches 1 to 2 and 3 to 4
  // and replacement "x" gives "axcx", with an empty tail.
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
