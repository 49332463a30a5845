#pragma once

// What EUC-JP and ISO-2022-JP share: the JIS X 0208 rows that hold nothing, and the pending
// run of JIS X 0208 pairs that both convert through the Shift_JIS pair table.

#include <cstdint>
#include <vector>

#include "LetterwiseKit/Encodings/LegacyMultiByte/MultiByteUnits.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

// JIS X 0208 rows 9-12, 14-15 and 85-88 and row 13's last cell hold nothing: refused before
// any lookup, so that they never decode to a vendor's private characters.
inline bool isEmptyJISRow(std::uint8_t j1, std::uint8_t j2) {
  return inRange(j1, 0x29, 0x2C) || inRange(j1, 0x2E, 0x2F) || inRange(j1, 0x75, 0x78) || (j1 == 0x2D && j2 == 0x7E);
}

// Pending JIS X 0208 pairs in Shift_JIS form, converted together and written before any
// other output so that order is kept.
class JISRun {
 public:
  void add(std::uint8_t j1, std::uint8_t j2) {
    pairs_.push_back(static_cast<std::uint8_t>(((j1 + 1) >> 1) + (j1 < 0x5F ? 0x70 : 0xB0)));
    pairs_.push_back(static_cast<std::uint8_t>(j2 + ((j1 & 1) ? (j2 < 0x60 ? 0x1F : 0x20) : 0x7E)));
  }

  void flush(JSString& out);

 private:
  std::vector<std::uint8_t> pairs_;
};

// Output of the EUC-JP and ISO-2022-JP state machines: every unit written goes after the
// pending JIS run.
struct Emitter {
  JSString& out;
  JISRun run;

  void emit(char16_t unit) {
    run.flush(out);
    out += unit;
  }
  void error() { emit(replacement); }
};

}  // namespace letterwise::NativeLegacyMultiByte
