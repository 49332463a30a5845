#include "LetterwiseKit/Encodings/LegacyMultiByte/Big5.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/LeadTrailDecoding.hpp"

namespace letterwise::NativeLegacyMultiByte {
namespace {

struct Big5 {
  static constexpr bool halfWidthKatakana = false;
  static constexpr bool fourByteForm = false;

  static bool isLead(std::uint8_t b) { return inRange(b, 0x81, 0xFE); }

  static bool isPair(std::uint8_t, std::uint8_t trail) {
    return inRange(trail, 0x40, 0x7E) || inRange(trail, 0xA1, 0xFE);
  }

  // Pointers that decode to a letter with a combining mark: no single code point exists.
  static Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
    std::size_t pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
    switch (pointer) {
      case 1133:
        return {0x00CA, 0x0304, 2};
      case 1135:
        return {0x00CA, 0x030C, 2};
      case 1164:
        return {0x00EA, 0x0304, 2};
      case 1166:
        return {0x00EA, 0x030C, 2};
      default:
        break;
    }
    char32_t cp = indexAt(ix.big5, pointer);
    // Fixed points: A1 F3 is the circled dot operator, A3 E1 the euro sign; the private
    // range that vendor tables fill is never a decoding.
    if (lead == 0xA1 && trail == 0xF3) cp = 0x2299;
    if (cp == 0 && lead == 0xA3 && trail == 0xE1) cp = 0x20AC;
    if (cp >= 0xF8E0 && cp <= 0xF8FF) return {};
    return fromCodePoint(cp);
  }
};

}  // namespace

JSString decodeBig5(ByteView bytes) { return decodeByLines<Big5>(bytes); }

}  // namespace letterwise::NativeLegacyMultiByte
