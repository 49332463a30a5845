/*
 * Declares the Big5 decoder; a damaged sequence becomes U+FFFD and decoding goes on.
 */
#pragma once

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decodeBig5(ByteView bytes);

}  // namespace letterwise::NativeLegacyMultiByte
