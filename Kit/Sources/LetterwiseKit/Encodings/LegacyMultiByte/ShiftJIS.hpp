#pragma once

#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decodeShiftJIS(ByteView bytes);

// The Shift_JIS pair table (lead << 8 | trail to its one unit, or 0), which also converts
// the JIS X 0208 pairs of EUC-JP and ISO-2022-JP once written in Shift_JIS form.
const std::vector<char16_t>& shiftJISPairTable();

}  // namespace letterwise::NativeLegacyMultiByte
