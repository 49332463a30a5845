#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// UTF-8 to UTF-16 with the Encoding Standard's error handling: each maximal ill-formed
// subpart becomes one U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::u16string utf8ToUtf16(ByteView utf8);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

// Bytes read as UTF-8, with the same replacement, as always-valid UTF-8 text.
std::string validUtf8(ByteView bytes);
std::string validUtf8(std::string_view bytes);

// UTF-8 as a list of scalar values (with the same replacement), and back.
std::u32string utf8ToCodePoints(std::string_view utf8);
std::string codePointsToUtf8(std::u32string_view codePoints);

// Appends one scalar value as UTF-8 (a surrogate value becomes U+FFFD).
void appendCodePoint(std::string& out, char32_t codePoint);
void appendCodePoint(std::u16string& out, char32_t codePoint);

// One scalar value as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD.
struct Utf8Encoded {
  std::array<char, 4> bytes;
  std::size_t size;
  std::string_view view() const { return {bytes.data(), size}; }
};
Utf8Encoded encodeUtf8(char32_t codePoint);

// The code point of UTF-16 text at `offset` (below text.size()): a surrogate pair joined, an
// unpaired surrogate as it stands; and where the next one starts.
struct Utf16Step {
  char32_t codePoint;
  std::size_t end;
};
Utf16Step utf16CodePointAt(std::u16string_view text, std::size_t offset);

// Stepping through UTF-8 one code point at a time, in either direction. An ill-formed
// sequence reads as U+FFFD for each maximal ill-formed subpart going forwards (as in
// utf8ToUtf16); going backwards a stray byte steps alone.
struct Utf8Step {
  char32_t codePoint;
  std::size_t start;  // where the code point's bytes begin
  std::size_t end;    // and where they end
};
// The code point that starts at `offset` (below text.size()).
Utf8Step utf8CodePointAt(std::string_view text, std::size_t offset);
// The code point that ends at `offset` (above `floor`), read no further back than `floor`.
Utf8Step utf8CodePointBefore(std::string_view text, std::size_t offset, std::size_t floor = 0);

// Boundaries by byte kind alone, for text already known to be UTF-8: the next position after
// `offset` (below text.size()) that does not hold a continuation byte, or text.size(); the
// last position before `offset` (above `floor`) that does not, or `floor`.
bool isUtf8Continuation(char byte);
std::size_t nextUtf8Boundary(std::string_view text, std::size_t offset);
std::size_t previousUtf8Boundary(std::string_view text, std::size_t offset, std::size_t floor = 0);

}  // namespace letterwise
