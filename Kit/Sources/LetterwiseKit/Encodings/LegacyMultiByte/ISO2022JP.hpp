/*
 * Declares the ISO-2022-JP decoder; each call starts in the ASCII state.
 */
#pragma once

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decodeISO2022JP(ByteView bytes);

}  // namespace letterwise::NativeLegacyMultiByte
