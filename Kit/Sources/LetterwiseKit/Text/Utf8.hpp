#pragma once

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

}  // namespace letterwise
