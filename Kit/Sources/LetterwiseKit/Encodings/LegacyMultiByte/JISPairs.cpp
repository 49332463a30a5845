#include "LetterwiseKit/Encodings/LegacyMultiByte/JISPairs.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/ShiftJIS.hpp"

namespace letterwise::NativeLegacyMultiByte {

void JISRun::flush(JSString& out) {
  if (pairs_.empty()) return;
  // The Shift_JIS pair table is the converter: a pair without one unit there is unmapped.
  const char16_t* table = shiftJISPairTable().data();
  for (std::size_t k = 0; k + 1 < pairs_.size(); k += 2) {
    char16_t unit = table[pairs_[k] << 8 | pairs_[k + 1]];
    out += unit != 0 ? unit : replacement;
  }
  pairs_.clear();
}

}  // namespace letterwise::NativeLegacyMultiByte
