#pragma once

// Writes compressed-RTF streams for tests: every byte a literal, then the end marker, so the
// result is valid without needing a real compressor.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

// rawSize defaults to the data's length.
Bytes compressRtfLiterally(ByteView rtf, std::optional<std::uint32_t> rawSize = std::nullopt);

// A stream of about `size` bytes made only of 17-byte back-references (the most a compressed
// byte can expand to), claiming rawSize decompressed bytes: a decompression bomb.
Bytes compressedRtfRepeating(std::size_t size, std::uint32_t rawSize = 0xFFFFFFFF);

}  // namespace letterwise::test
