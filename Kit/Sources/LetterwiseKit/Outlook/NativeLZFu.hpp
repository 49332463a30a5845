#pragma once

// Undoes the compression of Outlook's compressed RTF bodies: the stored ("MELA") and the
// compressed ("LZFu") forms.

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::NativeLZFu {

// Raises MailParseError on a header that is too short or has an unknown magic; truncated
// data only ends the output early, and the CRC is not checked.
Bytes decompress(ByteView stream);

}  // namespace letterwise::NativeLZFu
