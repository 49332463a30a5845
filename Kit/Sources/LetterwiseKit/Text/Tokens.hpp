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

// A whole text read as a decimal integer: an optional "+" or "-", then ASCII digits only.
// Nothing for anything else, the empty text, or a value outside 64 bits.
std::optional<std::int64_t> parseDecimalInteger(std::string_view text);

}  // namespace letterwise
