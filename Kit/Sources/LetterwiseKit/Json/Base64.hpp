#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// Standard alphabet, padded: the form of every byte buffer in our JSON.
std::string base64Encode(ByteView bytes);

// Strict: only the standard alphabet, length a multiple of four, padding only at the end.
std::optional<Bytes> base64DecodeStrict(std::string_view text);

}  // namespace letterwise
