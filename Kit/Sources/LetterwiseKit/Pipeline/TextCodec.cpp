#include "LetterwiseKit/Pipeline/TextCodec.hpp"

#include "LetterwiseKit/Native/NativeTextDecoder.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::TextCodec {

// The script engine's TextDecoder trims and lower-cases labels the Unicode way (a label
// wrapped in no-break spaces still resolves); the label table and the decoders are the
// native engine's, built on the Encoding Standard's indexes, so both engines decode alike.
std::optional<std::string> canonicalName(std::string_view label) {
  std::string key = unicode::toLowerFull(unicode::trimWhiteSpaceAndNewlines(label));
  auto encoding = NativeTextDecoder::encodingForLabel(utf8ToUtf16(key));
  if (!encoding) return std::nullopt;
  return std::string(NativeTextDecoder::encodingName(*encoding));
}

std::size_t labelCount() { return NativeTextDecoder::labelMap().size(); }

JSString decode(ByteView bytes, std::string_view encoding) {
  // Only a canonical name selects its decoder; any other text, a label included, is UTF-8.
  auto named = NativeTextDecoder::encodingForLabel(utf8ToUtf16(encoding));
  if (!named || NativeTextDecoder::encodingName(*named) != encoding) named = NativeTextDecoder::Encoding::utf8();
  return NativeTextDecoder::decode(bytes, *named);
}

}  // namespace letterwise::TextCodec
