#pragma once

// The Encoding Standard's indexes, generated from a pinned copy by
// scripts/generate-encoding-tables. Every decoder and encoder of the system reads its legacy
// mappings here, so that all of them agree with each other and with the Standard.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace letterwise::NativeEncodingTables {

// One single-byte encoding: the code points of bytes 0x80 to 0xFF (bytes below 0x80 are
// ASCII in all of them). A byte the index leaves without a code point holds U+FFFD.
struct SingleByteIndex {
  std::string_view name;
  std::array<char16_t, 128> upper;
};

// The 28 indexed single-byte encodings in ASCII order of their names (ibm866, iso-8859-10,
// ..., x-mac-cyrillic); iso-8859-8-i stands beside iso-8859-8 with the same table.
std::span<const SingleByteIndex> singleByte();
// Exact, case-sensitive encoding name; none for any other.
const SingleByteIndex* singleByteNamed(std::string_view name);

// The multi-byte indexes, addressed by the Standard's pointer. 0 marks a pointer without a
// code point (no index maps anything to U+0000).
std::span<const char16_t> jis0208();
std::span<const char16_t> jis0212();
std::span<const char16_t> eucKR();
std::span<const char16_t> gb18030();
// Holds code points beyond the BMP (the Hong Kong additions).
std::span<const char32_t> big5();

// gb18030's four-byte ranges: each pointer from `pointer` up to the next entry's maps to
// `codePoint` plus the distance.
struct Gb18030Range {
  std::uint32_t pointer;
  char32_t codePoint;
};
std::span<const Gb18030Range> gb18030Ranges();

// The index lookups of the Standard: the code point at a pointer, or none.
std::optional<char32_t> jis0208CodePoint(std::size_t pointer);
std::optional<char32_t> jis0212CodePoint(std::size_t pointer);
std::optional<char32_t> eucKRCodePoint(std::size_t pointer);
std::optional<char32_t> gb18030CodePoint(std::size_t pointer);
std::optional<char32_t> big5CodePoint(std::size_t pointer);
// A four-byte gb18030 pointer to its code point (supplementary planes included), or none.
std::optional<char32_t> gb18030RangesCodePoint(std::uint32_t pointer);
// The reverse, for encoders: the four-byte pointer of a code point that has one, or none.
std::optional<std::uint32_t> gb18030RangesPointer(char32_t codePoint);

}  // namespace letterwise::NativeEncodingTables
