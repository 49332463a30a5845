#pragma once

// Turns one opened item (a message file, an mbox file, a mailbox package, a Takeout export
// or any folder) into its tree of sources and the locations of the messages it lists. Only
// directory listings, file-system values and raw mailbox bytes are read; no message is
// parsed here.

#include <filesystem>
#include <string_view>

#include "LetterwiseKit/Mailbox/BuiltSource.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"

namespace letterwise::SourceBuilder {

// Never throws: every problem ends up in the notices, their details or the failure.
BuiltSource build(const std::filesystem::path& item, bool includeSubfolders, const MailboxLimits& limits);

// "Takeout", then nothing or a whole number, spaces and tabs around it allowed; any case.
bool isTakeoutName(std::string_view name);

}  // namespace letterwise::SourceBuilder
