#pragma once

// Undoes the compression of Outlook's compressed RTF bodies: the stored ("MELA") and the
// compressed ("LZFu") forms.

#include <cstddef>
#include <optional>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::NativeLZFu {

// Raises MailParseError on a header that is too short or has an unknown magic; truncated
// data only ends the output early, and the CRC is not checked. With maxOutput, at most that
// many bytes from the start (0 checks the header alone).
// No decompressed body is longer than this, whatever its header declares: the largest Outlook
// file the preview opens. Past it a stream of back references only repeats itself.
inline constexpr std::size_t maxDecompressedBytes = 64u << 20;

Bytes decompress(ByteView stream, std::optional<std::size_t> maxOutput = std::nullopt);

}  // namespace letterwise::NativeLZFu
