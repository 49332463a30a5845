/*
 * Decodes EUC-JP to UTF-16 in one pass. JIS X 0208 pairs wait in the emitter's run; any other
 * output flushes that run first, so order holds.
 */
#include "LetterwiseKit/Encodings/LegacyMultiByte/EUCJP.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/JISPairs.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decodeEUCJP(ByteView bytes) {
  const Indexes ix;
  const std::uint8_t* s = bytes.data();
  std::size_t n = bytes.size();
  JSString out;
  out.reserve(n);
  Emitter e{out, {}};
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      e.emit(b);
      ++i;
      continue;
    }
    bool lead = b == 0x8E || b == 0x8F || inRange(b, 0xA1, 0xFE);
    if (!lead) {
      e.error();
      ++i;
      continue;
    }
    if (i + 1 >= n) {
      e.error();
      break;
    }
    std::uint8_t t = s[i + 1];
    if (b == 0x8E && inRange(t, 0xA1, 0xDF)) {
      e.emit(static_cast<char16_t>(0xFF61 + (t - 0xA1)));
      i += 2;
    } else if (b == 0x8F && inRange(t, 0xA1, 0xFE)) {
      if (i + 2 < n && inRange(s[i + 2], 0xA1, 0xFE)) {
        char32_t cp = indexAt(ix.jis0212, (t - 0xA1) * 94 + (s[i + 2] - 0xA1));
        e.emit(cp == 0 ? replacement : static_cast<char16_t>(cp));
        i += 3;
      } else {
        e.error();
        // A third byte of 0x80 or above is skipped with the broken sequence, but an ASCII byte is
        // read again as text: 8F A1 41 gives U+FFFD, then A.
        i += (i + 2 >= n || s[i + 2] < 0x80) ? 2 : 3;
      }
    } else if (inRange(b, 0xA1, 0xFE) && inRange(t, 0xA1, 0xFE)) {
      // Clearing the high bits gives the JIS pair: A4 A2 becomes 24 22.
      std::uint8_t j1 = b & 0x7F, j2 = t & 0x7F;
      if (isEmptyJISRow(j1, j2))
        e.error();
      else
        e.run.add(j1, j2);
      i += 2;
    } else {
      e.error();
      i += t >= 0x80 ? 2 : 1;
    }
  }
  // Pairs at the very end have no later output to flush them.
  e.run.flush(out);
  return out;
}

}  // namespace letterwise::NativeLegacyMultiByte
