#pragma once

// Raw header text to what a reader sees: RFC 2047 encoded words ("=?utf-8?B?...?="), and
// Content-Type / Content-Disposition values split into a main value and parameters with
// RFC 2231 continuations and charsets. Everything follows the script engine's reading of
// the same headers, so both engines show the same subject and the same file names.

#include <optional>

#include "LetterwiseKit/MIME/NativeParams.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

struct NativeStructuredHeader {
  JSString value;  // the part before the first ";", lower-cased
  NativeParams params;

  friend bool operator==(const NativeStructuredHeader&, const NativeStructuredHeader&) = default;
};

namespace NativeMIMEHeaders {

// Decodes every encoded word. Neighbouring words of one charset are glued before decoding,
// because senders split multi-byte characters across words; when that still leaves
// U+FFFD the words are decoded one by one instead.
JSString decodeWords(const JSString& text);

// One word's payload: encoding letter B or Q (either case), charset as declared (an RFC 2231
// language suffix after "*" is ignored).
JSString decodeWord(JSStringView charset, char16_t encoding, JSStringView text);

// Lenient base64, shared with MIME bodies: no byte is rejected, stray bytes count as "A".
Bytes decodeBase64(ByteView encoded);

// RFC 822 comments removed; quoted text and backslash escapes kept as they are.
JSString stripComments(JSStringView text);

NativeStructuredHeader parseStructuredHeader(JSStringView value);

// Joins "name*0", "name*1", ... and decodes "name*" values of the form charset'lang'text.
void decodeParameterValueContinuations(NativeStructuredHeader& header);

// Percent escapes to bytes, then the bytes read in the charset (UTF-8 when none is given).
JSString decodeURIComponentWithCharset(JSStringView text, std::optional<JSStringView> charset);

}  // namespace NativeMIMEHeaders
}  // namespace letterwise
