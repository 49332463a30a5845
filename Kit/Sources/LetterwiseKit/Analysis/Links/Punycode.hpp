#pragma once

// The Punycode of internationalised host labels (the part after "xn--"), on 64-bit
// arithmetic. Both directions work on Unicode scalars and never fail loudly: what cannot
// be converted gives nothing.

#include <optional>
#include <string>
#include <string_view>

namespace letterwise::Punycode {

// UTF-8 text to its Punycode; nothing only on arithmetic overflow.
std::optional<std::string> encode(std::string_view text);
std::optional<std::u32string> encode(std::u32string_view codePoints);

// Punycode to UTF-8 text; nothing for more than 256 code points, a bad digit, a truncated
// number, a non-ASCII basic part, a code point out of range or overflow.
std::optional<std::string> decode(std::string_view punycode);

}  // namespace letterwise::Punycode
