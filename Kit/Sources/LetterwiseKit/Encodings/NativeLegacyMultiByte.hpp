#pragma once

// The legacy Japanese, Chinese and Korean multi-byte encodings, decoded with the Encoding
// Standard's indexes and error recovery: one U+FFFD per broken sequence, and an ASCII byte
// that breaks a sequence is read again on its own. Well-formed text is decoded in one pass;
// only a damaged line is walked character by character, so damage never changes the rest.
// One file per decoder in LegacyMultiByte/; the four lead-and-trail encodings share their
// fast path and recovery walk (LeadTrailDecoding.hpp).

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decode(ByteView bytes, NativeTextDecoder::MultiByte encoding);

}  // namespace letterwise::NativeLegacyMultiByte
