#pragma once

#include <string>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// The SHA-256 digest of the bytes as 64 lowercase hexadecimal digits.
std::string sha256Hex(ByteView bytes);

}  // namespace letterwise
