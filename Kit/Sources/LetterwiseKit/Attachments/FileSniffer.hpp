#pragma once

#include "LetterwiseKit/Attachments/DetectedType.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {
namespace FileSniffer {

// What the bytes are, judged only from the bytes: the name and the declared type are not
// consulted, because they are exactly what an attacker controls. Never fails.
DetectedType detect(ByteView data);

}  // namespace FileSniffer
}  // namespace letterwise
