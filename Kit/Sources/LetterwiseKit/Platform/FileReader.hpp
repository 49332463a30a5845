#pragma once

#include <filesystem>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// The whole file, read with read() into one buffer: a file that another program truncates
// while we read it gives a short buffer or an error, never a fault in a mapping.
// Throws PlatformError (made from errno) when the file cannot be opened or read.
Bytes readWholeFile(const std::filesystem::path& path);

}  // namespace letterwise
