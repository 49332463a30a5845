#pragma once

// ASCII character classes for the formats' own syntax (hex escapes, keywords, tokens), where
// only the ASCII letters and digits count whatever the locale. Any code unit type works:
// char, std::uint8_t, char16_t and char32_t all widen to char32_t without changing a value
// in the ASCII range.

#include <algorithm>
#include <string_view>

namespace letterwise::ascii {

constexpr bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool isUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool isLower(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool isLetter(char32_t c) { return isUpper(c) || isLower(c); }
constexpr bool isAlphanumeric(char32_t c) { return isLetter(c) || isDigit(c); }
constexpr bool isHexDigit(char32_t c) { return isDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F'); }

// 0 to 15 for a hex digit of either case, -1 for anything else.
constexpr int hexValue(char32_t c) {
  if (isDigit(c)) return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
  return -1;
}

// A-Z to a-z (and back); every other unit unchanged, in its own type.
template <typename Unit>
constexpr Unit toLower(Unit c) {
  return isUpper(static_cast<char32_t>(c)) ? static_cast<Unit>(c + ('a' - 'A')) : c;
}
template <typename Unit>
constexpr Unit toUpper(Unit c) {
  return isLower(static_cast<char32_t>(c)) ? static_cast<Unit>(c - ('a' - 'A')) : c;
}

// Whether UTF-8 text is all ASCII, each byte a character of its own: text that needs no
// decoding and no tables beyond ASCII's.
inline bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace letterwise::ascii
