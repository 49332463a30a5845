#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::TextCodec {

// The Encoding Standard's canonical name (lower case) of a label, after trimming white
// space and line breaks and lower-casing; none for an unknown label and for the labels of
// the replacement encoding.
std::optional<std::string> canonicalName(std::string_view label);

// How many labels canonicalName knows.
std::size_t labelCount();

// Bytes in the encoding of a canonical name, decoded by the Encoding Standard's rules into
// UTF-16 code units; a name that is not canonical decodes as UTF-8. Never fails: what does
// not decode becomes U+FFFD.
JSString decode(ByteView bytes, std::string_view encoding);

}  // namespace letterwise::TextCodec
