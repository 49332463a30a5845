#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// Standard alphabet, padded: the form of every byte buffer in our JSON.
std::string base64Encode(ByteView bytes);

// The same written straight into `out`, which holds base64Length(bytes.size()) characters,
// so a JSON string can be filled without a copy in between.
std::size_t base64Length(std::size_t byteCount);
void base64EncodeInto(ByteView bytes, char* out);

// Strict: only the standard alphabet, length a multiple of four, padding only at the end.
std::optional<Bytes> base64DecodeStrict(std::string_view text);

}  // namespace letterwise
