#pragma once

// Undoes the compression of Outlook's compressed RTF bodies: the stored ("MELA") and the
// compressed ("LZFu") forms.

#include <cstddef>
#include <optional>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::NativeLZFu {

// Raises MailParseError on a header that is too short or has an unknown magic; truncated
// data only ends the output early, and the CRC is not checked. With maxOutput, at most that
// many bytes from the start (0 checks the header alone). Whatever the header declares, the
// output is never longer than eight times the stream's bytes after the header, the most they
// can make, and the ceiling below.
// No decompressed body is longer than this, whatever its header declares: the largest Outlook
// file the preview opens. Past it a stream of back references only repeats itself.
inline constexpr std::size_t maxDecompressedBytes = 64u << 20;

Bytes decompress(ByteView stream, std::optional<std::size_t> maxOutput = std::nullopt);

// Whether a body decompressed in full stopped at the ceiling short of the size its header
// declares, and the sentence that says so.
bool stoppedAtCeiling(ByteView stream, std::size_t decompressedSize);
inline constexpr std::string_view ceilingWarning =
    "compressed RTF body is longer than 64 MiB once decompressed; only its first 64 MiB were read";

}  // namespace letterwise::NativeLZFu
