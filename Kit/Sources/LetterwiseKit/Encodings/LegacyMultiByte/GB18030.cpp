/*
 * Supplies the GB18030 rules to the shared lead/trail decoder: two-byte pairs come from the index,
 * four-byte sequences from a range lookup.
 */
#include "LetterwiseKit/Encodings/LegacyMultiByte/GB18030.hpp"

#include <optional>

#include "LetterwiseKit/Encodings/LegacyMultiByte/LeadTrailDecoding.hpp"

namespace letterwise::NativeLegacyMultiByte {
namespace {

struct GB18030 {
  static constexpr bool halfWidthKatakana = false;
  static constexpr bool fourByteForm = true;

  static bool isLead(std::uint8_t b) { return inRange(b, 0x81, 0xFE); }

  static bool isPair(std::uint8_t, std::uint8_t trail) {
    return inRange(trail, 0x40, 0x7E) || inRange(trail, 0x80, 0xFE);
  }

  static Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
    // 7F is no trail, so trails above it move down one to keep pointers contiguous: 7E gives 62
    // and 80 gives 63.
    std::size_t pointer = (lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41);
    return fromCodePoint(indexAt(ix.gb18030, pointer));
  }

  static Units lookupFour(const std::uint8_t* s) {
    // Mixed-radix number with 10, 126 and 10 values in the last three bytes: 81 30 82 30 gives 10.
    // The caller must have checked all four ranges.
    std::uint32_t pointer =
        (s[0] - 0x81) * (10 * 126 * 10) + (s[1] - 0x30) * (10 * 126) + (s[2] - 0x81) * 10 + (s[3] - 0x30);
    std::optional<char32_t> cp = NativeEncodingTables::gb18030RangesCodePoint(pointer);
    return cp ? fromCodePoint(*cp) : Units{};
  }
};

}  // namespace

JSString decodeGB18030(ByteView bytes) { return decodeByLines<GB18030>(bytes); }

}  // namespace letterwise::NativeLegacyMultiByte
