#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <string_view>

#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

class ScriptByteArrays;

// js/result.js, built into the library (the definition is generated from that file): a script
// whose value is the function that packs a parse's result.
std::string_view resultPackingSource();

// The four values js/result.js packs a parse's result into, read into a ParsedMessage: the
// joined texts, the numbers that cut them and carry the rest, the long texts apart and
// the buffers the attachments' bytes lie in. Only the scripts' own packing makes these values,
// yet every count, length and range is checked against what it points into: a value out of
// range reads as absent.
ParsedMessage readPackedResult(JSContextRef ctx, JSValueRef packed, ScriptByteArrays& byteArrays);

}  // namespace letterwise
