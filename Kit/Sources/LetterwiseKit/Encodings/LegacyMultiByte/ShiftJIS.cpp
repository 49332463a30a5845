#include "LetterwiseKit/Encodings/LegacyMultiByte/ShiftJIS.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/LeadTrailDecoding.hpp"

namespace letterwise::NativeLegacyMultiByte {
namespace {

struct ShiftJIS {
  static constexpr bool halfWidthKatakana = true;
  static constexpr bool fourByteForm = false;

  static bool isLead(std::uint8_t b) { return inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC); }

  // JIS X 0208 rows 9-12, 14-15 and 85-88 and row 13's last cell hold nothing: refused
  // before any lookup, so that they never decode to a vendor's private characters.
  static bool isEmptyRow(std::uint8_t lead, std::uint8_t trail) {
    return lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || (lead == 0x87 && trail >= 0x9E) ||
           (lead == 0x88 && trail < 0x9F);
  }

  static bool isPair(std::uint8_t lead, std::uint8_t trail) {
    return (inRange(trail, 0x40, 0x7E) || inRange(trail, 0x80, 0xFC)) && !isEmptyRow(lead, trail);
  }

  static Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
    std::size_t leadOffset = lead < 0xA0 ? 0x81 : 0xC1;
    std::size_t trailOffset = trail < 0x7F ? 0x40 : 0x41;
    std::size_t pointer = (lead - leadOffset) * 188 + trail - trailOffset;
    // The user-defined area (leads 0xF0-0xF9) maps onto the private-use block.
    if (pointer >= 8836 && pointer <= 10715) return fromCodePoint(static_cast<char32_t>(0xE000 - 8836 + pointer));
    return fromCodePoint(indexAt(ix.jis0208, pointer));
  }
};

}  // namespace

JSString decodeShiftJIS(ByteView bytes) { return decodeByLines<ShiftJIS>(bytes); }

const std::vector<char16_t>& shiftJISPairTable() { return pairTable<ShiftJIS>(); }

}  // namespace letterwise::NativeLegacyMultiByte
