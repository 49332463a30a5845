#pragma once

// Whole-file writes that a reader sees either before or after, never half done: the bytes go
// to a new file beside the target, which then replaces it by rename.

#include <filesystem>
#include <string_view>

namespace letterwise {

// True when the file now holds exactly `bytes`. The new file has mode 0600; on any failure
// the target is left as it was and no temporary file stays behind.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace letterwise
