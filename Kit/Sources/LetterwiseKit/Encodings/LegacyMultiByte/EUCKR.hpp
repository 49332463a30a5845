/*
 * Declares the EUC-KR decoder; a lead byte cut off at the end becomes U+FFFD.
 */
#pragma once

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decodeEUCKR(ByteView bytes);

}  // namespace letterwise::NativeLegacyMultiByte
