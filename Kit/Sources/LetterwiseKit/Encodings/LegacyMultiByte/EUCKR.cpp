/*
 * Supplies the EUC-KR byte ranges and index arithmetic to the shared lead/trail decoder, which
 * does the looping and error recovery.
 */
#include "LetterwiseKit/Encodings/LegacyMultiByte/EUCKR.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/LeadTrailDecoding.hpp"

namespace letterwise::NativeLegacyMultiByte {
namespace {

struct EUCKR {
  static constexpr bool halfWidthKatakana = false;
  static constexpr bool fourByteForm = false;

  static bool isLead(std::uint8_t b) { return inRange(b, 0x81, 0xFE); }

  static bool isPair(std::uint8_t, std::uint8_t trail) { return inRange(trail, 0x41, 0xFE); }

  static Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail) {
    // Each lead spans 190 trails, 41 to FE: B0 A1 gives 47 * 190 + 96 = 9026.
    return fromCodePoint(indexAt(ix.eucKR, (lead - 0x81) * 190 + trail - 0x41));
  }
};

}  // namespace

JSString decodeEUCKR(ByteView bytes) { return decodeByLines<EUCKR>(bytes); }

}  // namespace letterwise::NativeLegacyMultiByte
