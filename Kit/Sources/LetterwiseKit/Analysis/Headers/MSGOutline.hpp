#pragma once

// The main pieces of an Outlook compound-file message, from its directory alone: which
// bodies it has, whether it kept the Internet transport headers, how many recipients and
// what attachments. No stream is read.

#include <cstdint>
#include <optional>

#include "LetterwiseKit/Analysis/Headers/StructureOutline.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::MSGOutline {

// Four fixed lines, then one per attachment; only the attachment lines count against
// maxLines (none means no limit). A file that is no readable compound file gives one
// explanatory line.
StructureOutline lines(ByteView file, std::optional<std::int64_t> maxLines = std::nullopt);

}  // namespace letterwise::MSGOutline
