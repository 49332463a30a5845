#pragma once

// Strings and numbers the way the script engine treats them: a string is UTF-16 code
// units, never normalised; a number is a binary64 double. The native parsers use these
// operations instead of the platform's own so that both engines read text alike.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

using JSString = std::u16string;
using JSStringView = std::u16string_view;

namespace NJS {

// ECMAScript white space and line terminators: the set of trim() and \s.
// Header scanners ask this of every unit, so the ASCII answer is worked out in line.
bool isNonAsciiWhitespace(char16_t unit);
inline bool isWhitespace(char16_t unit) {
  if (unit < 0x80) return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
  return isNonAsciiWhitespace(unit);
}

std::string numberString(double x);
JSString trim(const JSString& text);
JSStringView trim(JSStringView text);
JSString collapseWhitespace(JSStringView text);
JSString toUpperCase(JSStringView text);
JSString toLowerCase(JSStringView text);
double parseDecimal(JSStringView digits);
double parseHex(JSStringView digits);
std::int32_t toInt32(double x);
std::uint16_t toUint16(double x);
std::int64_t clampToInt(double x);
// The first match at or after `from`; with ci, haystack units A-Z are folded to a-z (the
// needle must already be lower case).
// The first place of `unit` at or after `from`; the text's size when there is none.
std::size_t findUnit(JSStringView text, char16_t unit, std::size_t from = 0);
std::optional<std::size_t> indexOf(JSStringView haystack, JSStringView needle, std::ptrdiff_t from = 0, bool ci = false);
std::optional<std::size_t> indexOf(JSStringView haystack, char16_t unit, std::ptrdiff_t from = 0);
// UTF-8 of the slice, unpaired surrogates as U+FFFD (as TextEncoder writes them).
void appendUTF8(JSStringView slice, Bytes& out);
void appendUTF8(JSStringView slice, std::string& out);

}  // namespace NJS

// Remembers the last forward search over one text, so a scan that asks again from a later
// position does not search again.
class NJSForwardFinder {
 public:
  template <typename Search>
  std::optional<std::size_t> next(std::size_t from, Search search) {
    if (memo_ && from >= memo_->position) {
      if (!memo_->answer) return std::nullopt;
      if (*memo_->answer >= from) return memo_->answer;
    }
    std::optional<std::size_t> answer = search(from);
    memo_ = Memo{from, answer};
    return answer;
  }

 private:
  struct Memo {
    std::size_t position;
    std::optional<std::size_t> answer;
  };
  std::optional<Memo> memo_;
};

}  // namespace letterwise
