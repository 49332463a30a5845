#pragma once

// Raw header text to what a reader sees: RFC 2047 encoded words ("=?utf-8?B?...?="), and
// Content-Type / Content-Disposition values split into a main value and parameters with
// RFC 2231 continuations and charsets. Everything follows the script engine's reading of
// the same headers, so both engines show the same subject and the same file names.

#include <cstddef>
#include <optional>
#include <set>
#include <string>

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

// Encoded words one after another are joined into one text; past this many in a row the
// rest of the row is left out, so a header of a hundred thousand words stays short.
inline constexpr std::size_t maxJoinedWords = 250;

// Decodes every encoded word. Neighbouring words of one charset are glued before decoding,
// because senders split multi-byte characters across words; when that still leaves
// U+FFFD the words are decoded one by one instead. Words past the first maxJoinedWords of a
// row are left out, and counted for takeWordsLeftOut.
JSString decodeWords(const JSString& text);

// How many words each header decoded on this thread since the last call left out, one count
// a header (equal counts once): a message's parse clears them first and turns them into its
// warnings last, as the script engine does.
std::set<std::size_t> takeWordsLeftOut();
// "3 more encoded words are not listed: a header joins at most 250 in a row."
std::string wordsLeftOutWarning(std::size_t count);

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
