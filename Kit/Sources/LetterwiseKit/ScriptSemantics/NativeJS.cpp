/*
 * Basic operations on UTF-16 text and on doubles: searching, trimming, case mapping, reading
 * digits, writing numbers, wrapping to integers and UTF-8 output. The functions keep no state
 * between calls. Both indexOf forms build on one unit search, the wrapping conversions share one
 * modulo helper, and case mapping takes a short path for ASCII text. Digit parsers expect input
 * that the caller has already checked.
 */
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::NJS {
namespace {

// 2^53: below it every whole number has an exact double and fits a 64-bit integer.
constexpr double two53 = 9007199254740992.0;

bool allAscii(JSStringView text) {
  for (char16_t u : text)
    if (u >= 0x80) return false;
  return true;
}

// Unpaired surrogates become U+FFFD before full case mapping.
JSString withoutLoneSurrogates(JSStringView text) {
  // U+FFFD is a single unit like the surrogate it replaces, so the copy keeps its length and the
  // indices stay valid.
  JSString out(text);
  for (std::size_t i = 0; i < out.size();) {
    const Utf16Step step = utf16CodePointAt(out, i);
    if (step.codePoint >= 0xD800 && step.codePoint <= 0xDFFF) out[i] = 0xFFFD;
    i = step.end;
  }
  return out;
}

// Unpaired surrogates are written as U+FFFD.
template <typename Sink>
void encodeUTF8(JSStringView slice, Sink put) {
  for (std::size_t i = 0; i < slice.size();) {
    const Utf16Step step = utf16CodePointAt(slice, i);
    const Utf8Encoded encoded = encodeUtf8(step.codePoint);
    for (char byte : encoded.view()) put(byte);
    i = step.end;
  }
}

}  // namespace

// Meant to be reached through isWhitespace, which settles ASCII itself; for a space or a tab this
// returns false.
bool isNonAsciiWhitespace(char16_t u) {
  switch (u) {
    case 0x00A0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return u >= 0x2000 && u <= 0x200A;
  }
}

std::string numberString(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  bool integral = std::nearbyint(x) == x;
  // Writes whole numbers without an exponent, where std::to_chars would shorten 100000 to "1e+05".
  // The cast also turns -0 into "0".
  if (integral && std::fabs(x) < two53) return std::to_string(static_cast<std::int64_t>(x));
  char buffer[64];
  if (integral && std::fabs(x) < 1e21) {
    // Shortest round-trip digits, padded with zeros up to the decimal point.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x), std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    auto ePos = scientific.find('e');
    std::string mantissa = scientific.substr(0, ePos);
    int exponent = std::stoi(scientific.substr(ePos + 1));
    std::string digits;
    for (char c : mantissa)
      if (c != '.') digits += c;
    // For 1.5e20 the digits are "15" and the exponent is 20, so 20 - 2 + 1 = 19 zeros follow and
    // the number has 21 digits.
    int zeros = exponent - static_cast<int>(digits.size()) + 1;
    std::string out = x < 0 ? "-" : "";
    out += digits;
    if (zeros > 0) out.append(static_cast<std::size_t>(zeros), '0');
    return out;
  }
  auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// The result is a view into the given text and lives no longer than that text. White space alone
// gives an empty view.
JSStringView trim(JSStringView text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isWhitespace(text[start])) ++start;
  while (end > start && isWhitespace(text[end - 1])) --end;
  return text.substr(start, end - start);
}

JSString trim(const JSString& text) {
  JSStringView trimmed = trim(JSStringView(text));
  if (trimmed.size() == text.size()) return text;
  return JSString(trimmed);
}

// Runs at the start and the end shrink to one space as well; they are not removed.
JSString collapseWhitespace(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  bool inRun = false;
  for (char16_t u : text) {
    if (isWhitespace(u)) {
      if (!inRun) out += u' ';
      inRun = true;
    } else {
      out += u;
      inRun = false;
    }
  }
  return out;
}

// ASCII text is mapped unit by unit. Other text goes through the full Unicode mapping, whose
// result can be longer than its input, as when U+00DF becomes "SS".
JSString toUpperCase(JSStringView text) {
  if (allAscii(text)) {
    JSString out(text);
    for (auto& u : out) u = ascii::toUpper(u);
    return out;
  }
  return unicode::toUpperFull(withoutLoneSurrogates(text));
}

JSString toLowerCase(JSStringView text) {
  if (allAscii(text)) {
    JSString out(text);
    for (auto& u : out) u = ascii::toLower(u);
    return out;
  }
  return unicode::toLowerFull(withoutLoneSurrogates(text));
}

// Expects decimal digits only and gives NaN for an empty view. Up to 15 digits the sum stays below
// 2^53, so each step is exact; longer input needs from_chars to be rounded correctly.
double parseDecimal(JSStringView digits) {
  if (digits.empty()) return std::nan("");
  if (digits.size() <= 15) {
    double v = 0;
    for (char16_t u : digits) v = v * 10 + (u - u'0');
    return v;
  }
  std::string ascii(digits.begin(), digits.end());
  double v = 0;
  auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  // With nothing but digits in the input, the error left to expect is a value too large for a
  // double.
  if (result.ec != std::errc()) return INFINITY;
  return v;
}

// Takes digits in either case, so "3A" gives 3 * 16 + 10 = 58; any other unit counts as 0. Many
// digits lose precision and in the end reach infinity, but never wrap.
double parseHex(JSStringView digits) {
  if (digits.empty()) return std::nan("");
  double v = 0;
  for (char16_t u : digits) {
    int d = 0;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    v = v * 16 + d;
  }
  return v;
}

namespace {
// Remainder of the truncated value, moved into the range from 0 up to but not including `power`:
// -1 with 2^32 gives 4294967295. The input must be finite.
double moduloPower(double x, double power) {
  double t = std::trunc(x);
  double r = t - std::trunc(t / power) * power;
  if (r < 0) r += power;
  return r;
}
}  // namespace

std::int32_t toInt32(double x) {
  if (std::isnan(x) || std::isinf(x)) return 0;
  // The value fits 32 unsigned bits here. The second cast reads the same bits as signed, so
  // 4294967295 becomes -1.
  auto r = static_cast<std::uint32_t>(moduloPower(x, 4294967296.0));
  return static_cast<std::int32_t>(r);
}

std::uint16_t toUint16(double x) {
  if (std::isnan(x) || std::isinf(x)) return 0;
  return static_cast<std::uint16_t>(moduloPower(x, 65536.0));
}

// Limits the result to -2^62 through 2^62 - 1, so that two results can be added in 64 bits without
// overflow. NaN gives 0.
std::int64_t clampToInt(double x) {
  constexpr double bound = 4611686018427387904.0;  // 2^62
  if (std::isnan(x)) return 0;
  if (x >= bound) return 4611686018427387903LL;
  if (x <= -bound) return -4611686018427387904LL;
  return static_cast<std::int64_t>(std::trunc(x));
}

std::size_t findUnit(JSStringView text, char16_t unit, std::size_t from) {
  if constexpr (std::endian::native != std::endian::little) {
    // Turns npos into the text's size, the answer for "not found" on both paths.
    return std::min(text.find(unit, from), text.size());
  }
  // A near unit is found by looking; beyond that, memchr looks for the unit's low byte many
  // bytes at a time, and a hit that is a high byte, or whose high byte differs, is stepped
  // over. Header values of a mebibyte are searched whole several times over, and most
  // searches find nothing.
  constexpr std::size_t nearUnits = 16;
  for (std::size_t end = std::min(text.size(), from + nearUnits); from < end; ++from) {
    if (text[from] == unit) return from;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t byteCount = text.size() * 2;
  const auto low = static_cast<unsigned char>(unit & 0xFF);
  std::size_t at = from * 2;
  while (at < byteCount) {
    const void* hit = std::memchr(bytes + at, low, byteCount - at);
    if (hit == nullptr) break;
    std::size_t offset = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - bytes);
    // A search for U+003E also hits the high byte of U+3E00, at an odd offset, and the low byte of
    // U+013E, where the whole unit differs. This test rejects both.
    if (offset % 2 == 0 && text[offset / 2] == unit) return offset / 2;
    at = offset + 1;
  }
  return text.size();
}

std::optional<std::size_t> indexOf(JSStringView haystack, JSStringView needle, std::ptrdiff_t from, bool ci) {
  std::size_t start = from < 0 ? 0 : static_cast<std::size_t>(from);
  // An empty needle is found at once, at `from` or at the end of the text if that comes first.
  if (needle.empty()) return std::min(start, haystack.size());
  // The sizes are compared first, as the subtraction would otherwise wrap around.
  if (haystack.size() < needle.size() || start > haystack.size() - needle.size()) return std::nullopt;
  std::size_t last = haystack.size() - needle.size();
  char16_t first = needle[0];
  if (!ci) {
    // findUnit answers with the haystack's size when there is no further hit. That is greater than
    // `last` and ends the loop.
    for (std::size_t i = findUnit(haystack, first, start); i <= last; i = findUnit(haystack, first, i + 1)) {
      if (haystack.substr(i + 1, needle.size() - 1) == needle.substr(1)) return i;
    }
    return std::nullopt;
  }
  // Only the haystack is folded, and only A-Z, so an upper-case letter in the needle would never
  // match.
  for (std::size_t i = start; i <= last; ++i) {
    if (ascii::toLower(haystack[i]) != first) continue;
    std::size_t j = 1;
    for (; j < needle.size(); ++j) {
      if (ascii::toLower(haystack[i + j]) != needle[j]) break;
    }
    if (j == needle.size()) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> indexOf(JSStringView haystack, char16_t unit, std::ptrdiff_t from) {
  std::size_t start = from < 0 ? 0 : static_cast<std::size_t>(from);
  if (start >= haystack.size()) return std::nullopt;
  std::size_t pos = findUnit(haystack, unit, start);
  if (pos == haystack.size()) return std::nullopt;
  return pos;
}

// Room for the slice is made by doubling: callers append many short slices to one buffer,
// and an exact reservation each time would copy the whole buffer at every call.
namespace {
template <typename Buffer>
void reserveFor(Buffer& out, std::size_t more) {
  if (out.capacity() - out.size() < more) out.reserve(std::max(out.capacity() * 2, out.size() + more));
}
}  // namespace

void appendUTF8(JSStringView slice, Bytes& out) {
  // Each unit takes at least one byte of UTF-8, so this is a lower bound; text beyond ASCII lets
  // the buffer grow further while it is written.
  reserveFor(out, slice.size());
  encodeUTF8(slice, [&](char b) { out.push_back(static_cast<std::uint8_t>(b)); });
}

void appendUTF8(JSStringView slice, std::string& out) {
  reserveFor(out, slice.size());
  encodeUTF8(slice, [&](char b) { out.push_back(b); });
}

}  // namespace letterwise::NJS
