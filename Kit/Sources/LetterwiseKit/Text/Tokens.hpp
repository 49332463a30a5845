#pragma once

// Small pieces of header and token handling on UTF-8 text whose separators are ASCII.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise {

// Trims only SPACE and TAB, the folding white space of header lines.
std::string_view trimSpacesAndTabs(std::string_view text);

// Splits at SPACE and TAB, dropping empty pieces.
std::vector<std::string_view> splitAtSpacesAndTabs(std::string_view text);

// The pieces joined by single spaces after splitAtSpacesAndTabs.
std::string collapseSpacesAndTabs(std::string_view text);

// Splits at every occurrence of the separator, keeping empty pieces ("a..b" gives "a", "",
// "b"; the empty text gives one empty piece).
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);

// Whether the text begins with the prefix, ASCII letters compared without case. The prefix
// is written in lower case.
bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix);

// A whole text read as a decimal integer: an optional "+" or "-", then ASCII digits only.
// Nothing for anything else, the empty text, or a value outside 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace letterwise
