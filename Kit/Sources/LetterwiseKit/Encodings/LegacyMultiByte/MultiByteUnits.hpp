#pragma once

// What the legacy multi-byte decoders share below their own rules: the indexes one call
// reads, the units one sequence decodes to, and writing them.

#include <cstdint>
#include <span>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"

namespace letterwise::NativeLegacyMultiByte {

inline constexpr char16_t replacement = 0xFFFD;

// The indexes one call reads, fetched once so that the loops index plain arrays.
struct Indexes {
  std::span<const char16_t> jis0208 = NativeEncodingTables::jis0208();
  std::span<const char16_t> jis0212 = NativeEncodingTables::jis0212();
  std::span<const char16_t> gb18030 = NativeEncodingTables::gb18030();
  std::span<const char32_t> big5 = NativeEncodingTables::big5();
  std::span<const char16_t> eucKR = NativeEncodingTables::eucKR();
};

// What one multi-byte sequence decodes to: one or two units, or none (count 0).
struct Units {
  char16_t first = 0;
  char16_t second = 0;
  std::uint8_t count = 0;
};

inline Units fromCodePoint(char32_t cp) {
  if (cp == 0) return {};
  if (cp < 0x10000) return {static_cast<char16_t>(cp), 0, 1};
  cp -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), 2};
}

// The index entry at `pointer`, or 0 (unmapped) past the index's end.
template <typename Unit>
char32_t indexAt(std::span<const Unit> table, std::size_t pointer) {
  return pointer < table.size() ? static_cast<char32_t>(table[pointer]) : 0;
}

constexpr bool inRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) { return b >= low && b <= high; }

// Where a decoder writes: a unit past the room it was given is dropped, never written. Each
// sequence yields no more units than it has bytes, but a file mapped for reading may change
// between two looks at the same bytes, so the bound is kept at the write, not trusted.
struct Room {
  char16_t* data;
  std::size_t size;
  std::size_t used = 0;

  void push(char16_t unit) {
    if (used < size) data[used++] = unit;
  }
  void put(const Units& units) {
    push(units.first);
    if (units.count == 2) push(units.second);
  }
};

inline void put(char16_t* out, std::size_t& o, const Units& units) {
  out[o++] = units.first;
  if (units.count == 2) out[o++] = units.second;
}

}  // namespace letterwise::NativeLegacyMultiByte
