#include "LetterwiseKit/Text/Utf8.hpp"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "LetterwiseKit/Text/UnitChunks.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The leading bytes below 0x80 among the 16 at `in`, each widened to a unit at `at` (which
// has room for 16), and how many those are.
std::size_t widenAscii(const unsigned char* in, char16_t* at) {
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi8(bytes, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 8), _mm_unpackhi_epi8(bytes, zero));
  const auto high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
  return high == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(high));
#else
  std::size_t k = 0;
  for (; k < 16 && in[k] < 0x80; ++k) at[k] = in[k];
  return k;
#endif
}

// The leading units below 0x80 among the 8 at `in`, each narrowed to a byte at `at` (which
// has room for 8), and how many those are.
std::size_t narrowAscii(const char16_t* in, char* at) {
#if defined(__SSE2__)
  const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
  const auto ascii = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                        _mm_setzero_si128())));
  return ascii == 0xFFFF ? 8 : static_cast<std::size_t>(__builtin_ctz(~ascii)) / 2;
#else
  std::size_t k = 0;
  for (; k < 8 && in[k] < 0x80; ++k) at[k] = static_cast<char>(in[k]);
  return k;
#endif
}

// The bytes the units take in UTF-8, a surrogate counted as three (a pair takes four).
std::size_t utf8Bound(std::u16string_view in) {
  std::size_t most = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each lane adds 3, less one for a unit below 0x800 and one more below 0x80, in rounds
  // few enough that no 16-bit lane overflows before it is added up.
  const __m128i three = _mm_set1_epi16(3);
  const __m128i ones = _mm_set1_epi16(1);
  while (i + 8 <= in.size()) {
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t round = 0; round < 8192 && i + 8 <= in.size(); ++round, i += 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
      const __m128i ascii =
          _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
      const __m128i short2 =
          _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))), _mm_setzero_si128());
      lanes = _mm_add_epi16(lanes, _mm_add_epi16(three, _mm_add_epi16(ascii, short2)));
    }
    alignas(16) std::uint32_t sums[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(lanes, ones));
    most += std::size_t{sums[0]} + sums[1] + sums[2] + sums[3];
  }
#endif
  for (; i < in.size(); ++i) most += in[i] < 0x80 ? 1 : in[i] < 0x800 ? 2 : 3;
  return most;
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

// Runs of ASCII are copied whole, 16 bytes at a time. No ill-formed sequence takes in a byte
// below 0x80, so the runs between them decode as they would within the whole. The units are
// made in a small buffer on the stack and appended from there: a string sized up front would
// be zero-filled first, and a large body would be written twice over.
std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());  // never more units than bytes
  UnitChunks<char16_t> chunk(out);
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  for (std::size_t i = 0; i < size;) {
    for (std::size_t ascii = 16; ascii == 16 && i + 16 <= size; i += ascii) {
      chunk.makeRoom(16);
      ascii = widenAscii(in + i, chunk.at);
      chunk.at += ascii;
    }
    for (; i < size && in[i] < 0x80; ++i) chunk.put(in[i]);
    std::size_t end = i;
    while (end < size && in[end] >= 0x80) ++end;
    decodeUtf8(utf8.substr(i, end - i), [&](char32_t cp) {
      chunk.makeRoom(2);
      if (cp < 0x10000) {
        *chunk.at++ = static_cast<char16_t>(cp);
      } else {
        cp -= 0x10000;
        *chunk.at++ = static_cast<char16_t>(0xD800 + (cp >> 10));
        *chunk.at++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      }
    });
    i = end;
  }
  chunk.flush();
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

// Made in a small buffer on the stack and appended from there, as utf8ToUtf16 does; the room
// is taken once, for the most the units can take (a unit at most three bytes, a pair of
// surrogates four where each alone would take three).
std::string utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(utf8Bound(in));
  UnitChunks<char> chunk(out);
  for (std::size_t i = 0; i < in.size();) {
    for (std::size_t ascii = 8; ascii == 8 && i + 8 <= in.size(); i += ascii) {
      chunk.makeRoom(8);
      ascii = narrowAscii(in.data() + i, chunk.at);
      chunk.at += ascii;
    }
    for (; i < in.size() && in[i] < 0x80; ++i) chunk.put(static_cast<char>(in[i]));
    if (i == in.size()) break;
    chunk.makeRoom(4);
    const char16_t unit = in[i];
    if (unit < 0x800) {
      *chunk.at++ = static_cast<char>(0xC0 | (unit >> 6));
      *chunk.at++ = static_cast<char>(0x80 | (unit & 0x3F));
      ++i;
    } else if (unit < 0xD800 || unit > 0xDFFF) {
      *chunk.at++ = static_cast<char>(0xE0 | (unit >> 12));
      *chunk.at++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      *chunk.at++ = static_cast<char>(0x80 | (unit & 0x3F));
      ++i;
    } else {
      const Utf16Step step = utf16CodePointAt(in, i);
      const Utf8Encoded bytes = encodeUtf8(step.codePoint);  // an unpaired surrogate becomes U+FFFD there
      chunk.at = std::copy(bytes.view().begin(), bytes.view().end(), chunk.at);
      i = step.end;
    }
  }
  chunk.flush();
  return out;
}

// Runs of ASCII are copied whole, as utf8ToUtf16 copies them: most text a file holds is ASCII.
std::string validUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  for (auto at = bytes.begin(); at != bytes.end();) {
    auto other = std::find_if_not(at, bytes.end(), isAscii);
    out.append(at, other);
    at = std::find_if(other, bytes.end(), isAscii);
    decodeUtf8(std::string_view(other, at), [&](char32_t cp) { appendCodePoint(out, cp); });
  }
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

// The code point that ends at `offset`: the longest step the forward decoder takes from one of
// the four bytes before it that ends exactly there. Forward and backward so agree on every
// ill-formed sequence, each maximal subpart one U+FFFD; one byte always qualifies.
Utf8Step utf8CodePointBefore(std::string_view text, std::size_t offset, std::size_t floor) {
  const std::size_t earliest = std::max(floor, offset >= maxSequence ? offset - maxSequence : 0);
  const std::string_view before = text.substr(0, offset);
  for (std::size_t start = earliest; start + 1 < offset; ++start) {
    const Utf8Step step = utf8CodePointAt(before, start);
    if (step.end == offset) return step;
  }
  return utf8CodePointAt(before, offset - 1);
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
