#pragma once

// Writes compressed-RTF streams for tests: every byte a literal, then the end marker, so the
// result is valid without needing a real compressor.

#include <cstdint>
#include <optional>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

// rawSize defaults to the data's length.
Bytes compressRtfLiterally(ByteView rtf, std::optional<std::uint32_t> rawSize = std::nullopt);

}  // namespace letterwise::test
