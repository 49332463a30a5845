/*
 * Decodes percent escapes in one pass, then accepts the result only if its bytes form UTF-8.
 */
#include "LetterwiseKit/Text/PercentDecoding.hpp"

#include <algorithm>

#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

std::optional<std::string> removingPercentEncoding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: in "a%4" i is 1, and 1 + 2 reaches the size 3, so nothing is
    // returned.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = ascii::hexValue(text[i + 1]);
    const int low = ascii::hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // ASCII, which most decoded names and addresses are, is UTF-8 without remaking it to compare.
  const bool ascii = std::all_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // validUtf8 puts U+FFFD in place of ill-formed bytes, so a difference means the decoded bytes
  // were not UTF-8.
  if (!ascii && validUtf8(out) != out) return std::nullopt;
  return out;
}

}  // namespace letterwise
