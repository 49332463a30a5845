#include "LetterwiseKit/Text/Utf8.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace letterwise {
namespace {

// Calls emit(codePoint) for each scalar value, U+FFFD for each maximal ill-formed subpart.
template <typename Emit>
void decodeUtf8(std::string_view in, Emit emit) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      emit(b);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
    } else {
      emit(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n || s[j] < lower || s[j] > upper) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
      lower = 0x80;
      upper = 0xBF;
    }
    if (!ok) {
      emit(0xFFFD);
      i = j;  // the maximal subpart consumed so far
      continue;
    }
    emit(cp);
    i = j;
  }
}

}  // namespace

Utf8Encoded encodeUtf8(char32_t cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
  if (cp > 0x10FFFF) cp = 0xFFFD;
  auto byte = [](char32_t value) { return static_cast<char>(value); };
  if (cp < 0x80) return {{byte(cp)}, 1};
  if (cp < 0x800) return {{byte(0xC0 | (cp >> 6)), byte(0x80 | (cp & 0x3F))}, 2};
  if (cp < 0x10000) return {{byte(0xE0 | (cp >> 12)), byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F))}, 3};
  return {{byte(0xF0 | (cp >> 18)), byte(0x80 | ((cp >> 12) & 0x3F)), byte(0x80 | ((cp >> 6) & 0x3F)),
           byte(0x80 | (cp & 0x3F))},
          4};
}

Utf16Step utf16CodePointAt(std::u16string_view text, std::size_t offset) {
  const char32_t unit = text[offset];
  if (unit >= 0xD800 && unit <= 0xDBFF && offset + 1 < text.size() && text[offset + 1] >= 0xDC00 &&
      text[offset + 1] <= 0xDFFF)
    return {0x10000 + ((unit - 0xD800) << 10) + (text[offset + 1] - 0xDC00), offset + 2};
  return {unit, offset + 1};
}

void appendCodePoint(std::string& out, char32_t cp) { out += encodeUtf8(cp).view(); }

void appendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else if (cp <= 0x10FFFF) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += u'\uFFFD';
  }
}

// Runs of ASCII are copied whole. No ill-formed sequence takes in a byte below 0x80, so the
// runs between them decode as they would within the whole.
std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  for (auto at = utf8.begin(); at != utf8.end();) {
    auto other = std::find_if_not(at, utf8.end(), isAscii);
    out.append(at, other);
    at = std::find_if(other, utf8.end(), isAscii);
    decodeUtf8(std::string_view(other, at), [&](char32_t cp) { appendCodePoint(out, cp); });
  }
  return out;
}

std::u32string utf8ToCodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  decodeUtf8(utf8, [&](char32_t cp) { out += cp; });
  return out;
}

std::string codePointsToUtf8(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (char32_t cp : codePoints) appendCodePoint(out, cp);
  return out;
}

std::u16string utf8ToUtf16(ByteView utf8) { return utf8ToUtf16(asChars(utf8)); }

std::string utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size();) {
    if (in[i] < 0x80) {
      std::size_t end = i + 1;
      while (end < in.size() && in[end] < 0x80) ++end;
      const std::size_t at = out.size();
      out.resize(at + (end - i));
      std::transform(in.begin() + static_cast<std::ptrdiff_t>(i), in.begin() + static_cast<std::ptrdiff_t>(end),
                     out.begin() + static_cast<std::ptrdiff_t>(at), [](char16_t unit) { return static_cast<char>(unit); });
      i = end;
      continue;
    }
    const Utf16Step step = utf16CodePointAt(in, i);
    appendCodePoint(out, step.codePoint);  // an unpaired surrogate becomes U+FFFD there
    i = step.end;
  }
  return out;
}

std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  decodeUtf8(bytes, [&](char32_t cp) { appendCodePoint(out, cp); });
  return out;
}

std::string validUtf8(ByteView bytes) { return validUtf8(asChars(bytes)); }

// ICU's macros take 32-bit offsets; a code point spans at most four bytes, so each step
// reads a window of four around the offset and any text length works.
constexpr std::size_t maxSequence = 4;

Utf8Step utf8CodePointAt(std::string_view text, std::size_t offset) {
  const auto* window = reinterpret_cast<const std::uint8_t*>(text.data() + offset);
  const auto length = static_cast<std::int32_t>(std::min(maxSequence, text.size() - offset));
  std::int32_t i = 0;
  UChar32 c;
  U8_NEXT_OR_FFFD(window, i, length, c);
  return {static_cast<char32_t>(c), offset, offset + static_cast<std::size_t>(i)};
}

Utf8Step utf8CodePointBefore(std::string_view text, std::size_t offset, std::size_t floor) {
  const std::size_t windowStart = std::max(floor, offset >= maxSequence ? offset - maxSequence : 0);
  const auto* window = reinterpret_cast<const std::uint8_t*>(text.data() + windowStart);
  auto i = static_cast<std::int32_t>(offset - windowStart);
  UChar32 c;
  U8_PREV_OR_FFFD(window, 0, i, c);
  return {static_cast<char32_t>(c), windowStart + static_cast<std::size_t>(i), offset};
}

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

std::size_t nextUtf8Boundary(std::string_view text, std::size_t offset) {
  std::size_t next = offset + 1;
  while (next < text.size() && isUtf8Continuation(text[next])) ++next;
  return next;
}

std::size_t previousUtf8Boundary(std::string_view text, std::size_t offset, std::size_t floor) {
  std::size_t previous = offset - 1;
  while (previous > floor && isUtf8Continuation(text[previous])) --previous;
  return previous;
}

}  // namespace letterwise
