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
Bytes decompress(ByteView stream, std::optional<std::size_t> maxOutput = std::nullopt);

}  // namespace letterwise::NativeLZFu
