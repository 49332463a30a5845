#include "LetterwiseKit/Encodings/TextCodec.hpp"

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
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

namespace {

using NativeTextDecoder::Encoding;

// Only a canonical name selects its decoder; any other text, a label included, is UTF-8.
Encoding encodingNamed(std::string_view name) {
  auto named = NativeTextDecoder::encodingForLabel(utf8ToUtf16(name));
  if (!named || NativeTextDecoder::encodingName(*named) != name) return Encoding::utf8();
  return *named;
}

bool isAsciiCompatible(const Encoding& encoding) {
  switch (encoding.kind) {
    case Encoding::Kind::utf16le:
    case Encoding::Kind::utf16be:
      return false;
    case Encoding::Kind::multiByte:
      return encoding.multiByteKind != NativeTextDecoder::MultiByte::iso2022JP;
    default:
      return true;
  }
}

bool isAscii(ByteView bytes) {
  for (std::uint8_t byte : bytes)
    if (byte >= 0x80) return false;
  return true;
}

}  // namespace

JSString decode(ByteView bytes, std::string_view encoding) {
  // The script's MIME reader decodes line by line, always with the same name: the last
  // name's encoding is kept, and an ASCII line in an encoding whose lower half is ASCII is
  // its own text.
  thread_local std::string lastName;
  thread_local Encoding lastEncoding = Encoding::utf8();
  if (encoding != lastName) {
    lastEncoding = encodingNamed(encoding);
    lastName = encoding;
  }
  if (isAsciiCompatible(lastEncoding) && isAscii(bytes)) return JSString(bytes.begin(), bytes.end());
  return NativeTextDecoder::decode(bytes, lastEncoding);
}

}  // namespace letterwise::TextCodec
