/*
 * Looks up code points by pointer in the generated indexes, and translates four-byte gb18030
 * pointers to code points and back. The index lookups share one bounds-checked helper. The gb18030
 * pair searches the range table and handles the supplementary planes and one odd pointer by
 * themselves. It keeps no state of its own.
 */
#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"

#include <algorithm>

namespace letterwise::NativeEncodingTables {
namespace {

template <typename Unit>
std::optional<char32_t> at(std::span<const Unit> table, std::size_t pointer) {
  // The bounds test has to come first, since `pointer` may lie past the end.
  if (pointer >= table.size() || table[pointer] == 0) return std::nullopt;
  return static_cast<char32_t>(table[pointer]);
}

// The pointers of the supplementary planes: U+10000 sits at this four-byte pointer.
constexpr std::uint32_t kSupplementaryPointer = 189000;
// 189000 + (0x10FFFF - 0x10000) = 1237575, the pointer of U+10FFFF.
constexpr std::uint32_t kLastSupplementaryPointer = 1237575;
constexpr std::uint32_t kLastBmpPointer = 39419;

}  // namespace

const SingleByteIndex* singleByteNamed(std::string_view name) {
  for (const SingleByteIndex& table : singleByte())
    if (table.name == name) return &table;
  return nullptr;
}

std::optional<char32_t> jis0208CodePoint(std::size_t pointer) { return at(jis0208(), pointer); }
std::optional<char32_t> jis0212CodePoint(std::size_t pointer) { return at(jis0212(), pointer); }
std::optional<char32_t> eucKRCodePoint(std::size_t pointer) { return at(eucKR(), pointer); }
std::optional<char32_t> gb18030CodePoint(std::size_t pointer) { return at(gb18030(), pointer); }
std::optional<char32_t> big5CodePoint(std::size_t pointer) { return at(big5(), pointer); }

std::optional<char32_t> gb18030RangesCodePoint(std::uint32_t pointer) {
  if ((pointer > kLastBmpPointer && pointer < kSupplementaryPointer) || pointer > kLastSupplementaryPointer)
    return std::nullopt;
  if (pointer >= kSupplementaryPointer) return 0x10000 + (pointer - kSupplementaryPointer);
  // The one pointer the ranges do not express (a later correction of the mapping).
  if (pointer == 7457) return 0xE7C7;
  std::span<const Gb18030Range> ranges = gb18030Ranges();
  // upper_bound finds the first range that starts after `pointer`, so the entry before it is the
  // one that holds it. Both searches need the table sorted by the field they compare: the pointer
  // here, the code point in the reverse.
  auto after = std::upper_bound(ranges.begin(), ranges.end(), pointer,
                                [](std::uint32_t p, const Gb18030Range& range) { return p < range.pointer; });
  if (after == ranges.begin()) return std::nullopt;
  const Gb18030Range& range = *(after - 1);
  return range.codePoint + (pointer - range.pointer);
}

std::optional<std::uint32_t> gb18030RangesPointer(char32_t codePoint) {
  if (codePoint == 0xE7C7) return 7457;
  // U+1F600 gives 189000 + 0xF600 = 251976.
  if (codePoint >= 0x10000 && codePoint <= 0x10FFFF) return kSupplementaryPointer + (codePoint - 0x10000);
  if (codePoint > 0xFFFF) return std::nullopt;
  std::span<const Gb18030Range> ranges = gb18030Ranges();
  // Up to U+FFFF only: the table's last entry starts the supplementary planes.
  auto after = std::upper_bound(ranges.begin(), ranges.end(), codePoint,
                                [](char32_t cp, const Gb18030Range& range) { return cp < range.codePoint; });
  if (after == ranges.begin()) return std::nullopt;
  const Gb18030Range& range = *(after - 1);
  return range.pointer + (codePoint - range.codePoint);
}

}  // namespace letterwise::NativeEncodingTables
