/*
 * Turns percent escapes back into bytes from left to right and returns them only when together
 * they are UTF-8.
 */
#include "LetterwiseKit/Text/PercentEncoding.hpp"

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> removingPercentEncoding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195, only part of a character, so UTF-8 is checked after the loop.
    out += static_cast<char>(high * 16 + low);
    // Skips both digits, so "%2541" becomes "%41" and is not decoded twice.
    i += 2;
  }
  if (validUtf8(std::string_view(out)) != out) return std::nullopt;
  return out;
}

}  // namespace letterwise
