#pragma once

// The decoding that Shift_JIS, GBK/GB18030, Big5 and EUC-KR share: a lead byte and a trail
// byte (GB18030 also has four-byte sequences), looked up in the encoding's index. Each
// encoding gives its rules as a small traits struct:
//
//   static constexpr bool halfWidthKatakana;  // single bytes A1-DF are half-width katakana
//   static constexpr bool fourByteForm;       // lead, 30-39, 81-FE, 30-39 is one character
//   static bool isLead(std::uint8_t b);
//   // The trail is valid and the pair may be looked up at all.
//   static bool isPair(std::uint8_t lead, std::uint8_t trail);
//   static Units lookupPair(const Indexes& ix, std::uint8_t lead, std::uint8_t trail);
//   static Units lookupFour(const std::uint8_t* s);  // with fourByteForm only
//
// Well-formed text is decoded in one pass; only a damaged line is walked character by
// character with the Standard's error recovery, so damage never changes the rest.

#include <vector>

#include "LetterwiseKit/Encodings/LegacyMultiByte/MultiByteUnits.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

// Every two-byte sequence of an encoding decoded ahead of time, indexed by lead << 8 | trail:
// its unit when the pair is one well-formed character of one unit, otherwise 0 (not a pair,
// unmapped, or a result of two units), which sends the caller to the full lookup. Built once;
// it turns the common case into one load.
template <typename Traits>
const std::vector<char16_t>& pairTable() {
  static const std::vector<char16_t> table = [] {
    const Indexes ix;
    std::vector<char16_t> units(0x10000, 0);
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
      if (!Traits::isLead(static_cast<std::uint8_t>(lead))) continue;
      for (int trail = 0; trail <= 0xFF; ++trail) {
        auto l = static_cast<std::uint8_t>(lead), t = static_cast<std::uint8_t>(trail);
        if (!Traits::isPair(l, t)) continue;
        Units result = Traits::lookupPair(ix, l, t);
        if (result.count == 1) units[static_cast<std::size_t>(lead << 8 | trail)] = result.first;
      }
    }
    return units;
  }();
  return table;
}

// The fast path over well-formed text. Decodes bytes[0, n) into out from position o and
// returns n when all of it is well formed. Otherwise it returns the start of the line that
// holds the first bad sequence, with o set back to where that line's output begins: a
// well-formed sequence never holds a line feed, so the lines before it decoded exactly as
// they would alone. Each sequence yields no more units than it has bytes, so out needs n; its
// room bounds every write all the same.
template <typename Traits>
std::size_t decodeWellFormed(const Indexes& ix, const std::uint8_t* s, std::size_t n, Room& out) {
  const char16_t* pairs = pairTable<Traits>().data();
  std::size_t i = 0, lineStart = 0, lineOut = out.used;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      out.push(b);
      ++i;
      if (b == 0x0A) {
        lineStart = i;
        lineOut = out.used;
      }
      continue;
    }
    if constexpr (Traits::halfWidthKatakana) {
      if (inRange(b, 0xA1, 0xDF)) {
        out.push(static_cast<char16_t>(0xFF61 + (b - 0xA1)));
        ++i;
        continue;
      }
    }
    if (!Traits::isLead(b) || i + 1 >= n) break;
    std::uint8_t t = s[i + 1];
    if (char16_t unit = pairs[b << 8 | t]) {
      out.push(unit);
      i += 2;
      continue;
    }
    if constexpr (Traits::fourByteForm) {
      if (inRange(t, 0x30, 0x39)) {
        if (n - i < 4 || !inRange(s[i + 2], 0x81, 0xFE) || !inRange(s[i + 3], 0x30, 0x39)) break;
        Units units = Traits::lookupFour(s + i);
        if (units.count == 0) break;
        out.put(units);
        i += 4;
        continue;
      }
    }
    if (!Traits::isPair(b, t)) break;
    Units units = Traits::lookupPair(ix, b, t);
    if (units.count == 0) break;
    out.put(units);
    i += 2;
  }
  if (i >= n) return n;
  out.used = lineOut;
  return lineStart;
}

// One character at a time with the Standard's error recovery, for a damaged line: one
// U+FFFD per broken sequence, and an ASCII byte that breaks a sequence is read again.
template <typename Traits>
void walk(const Indexes& ix, const std::uint8_t* s, std::size_t n, Room& out) {
  std::size_t i = 0;
  while (i < n) {
    std::uint8_t b = s[i];
    if (b < 0x80) {
      out.push(b);
      ++i;
      continue;
    }
    if constexpr (Traits::halfWidthKatakana) {
      if (b == 0x80 || inRange(b, 0xA1, 0xDF) || !Traits::isLead(b)) {
        out.push(b == 0x80                ? char16_t{0x80}
                 : inRange(b, 0xA1, 0xDF) ? static_cast<char16_t>(0xFF61 + (b - 0xA1))
                                          : replacement);
        ++i;
        continue;
      }
    } else {
      if (b == 0x80 || b == 0xFF) {
        out.push((Traits::fourByteForm && b == 0x80) ? char16_t{0x20AC} : replacement);
        ++i;
        continue;
      }
    }
    if (i + 1 >= n) {
      out.push(replacement);
      return;
    }
    std::uint8_t t = s[i + 1];
    if constexpr (Traits::fourByteForm) {
      if (inRange(t, 0x30, 0x39)) {
        std::size_t remaining = n - i;
        if (remaining >= 4) {
          if (inRange(s[i + 2], 0x81, 0xFE) && inRange(s[i + 3], 0x30, 0x39)) {
            Units units = Traits::lookupFour(s + i);
            if (units.count == 0) units = {replacement, 0, 1};
            out.put(units);
            i += 4;
          } else {
            out.push(replacement);
            i += 1;
          }
        } else if (remaining == 2 || inRange(s[i + 2], 0x81, 0xFE)) {
          out.push(replacement);
          return;
        } else {
          out.push(replacement);
          i += 1;
        }
        continue;
      }
    }
    if (Traits::isPair(b, t)) {
      Units units = Traits::lookupPair(ix, b, t);
      if (units.count != 0) {
        out.put(units);
        i += 2;
        continue;
      }
    }
    out.push(replacement);
    i += t >= 0x80 ? 2 : 1;
  }
}

// Whole text first; when that fails, line by line from the damaged line on, each line by the
// fast path if it can and walked otherwise, so damage stays within its line.
template <typename Traits>
JSString decodeByLines(ByteView bytes) {
  const Indexes ix;
  const std::uint8_t* s = bytes.data();
  std::size_t n = bytes.size();
  JSString out(n, u'\0');
  Room room{out.data(), out.size()};
  std::size_t pos = decodeWellFormed<Traits>(ix, s, n, room);
  bool knownDamaged = true;  // the line the whole-text pass stopped in
  while (pos < n) {
    std::size_t end = pos;
    while (end < n && s[end] != 0x0A) ++end;
    if (end < n) ++end;
    std::size_t length = end - pos;
    // A damaged line is walked from its own start, not from where the fast pass stopped: a
    // file changed while it is read may show a line feed to one pass and not the other, and
    // output written twice would outgrow its room.
    const std::size_t lineOut = room.used;
    if (knownDamaged || decodeWellFormed<Traits>(ix, s + pos, length, room) != length) {
      room.used = lineOut;
      walk<Traits>(ix, s + pos, length, room);
    }
    knownDamaged = false;
    pos = end;
  }
  out.resize(room.used);
  return out;
}

}  // namespace letterwise::NativeLegacyMultiByte
