#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// The whole file, read with read() into one buffer: a file that another program truncates
// while we read it gives a short buffer or an error, never a fault in a mapping.
// Throws PlatformError (made from errno) when the file cannot be opened or read.
Bytes readWholeFile(const std::filesystem::path& path);

// How many bytes from a file's start `admit` sees: enough to tell its format.
inline constexpr std::size_t fileHeadBytes = 2048;

// The same, with a say before the rest is read: `admit` gets the first fileHeadBytes (fewer
// for a shorter file) and the size the file system gives, and throws to refuse the file, so
// that refusing a huge file costs nothing. A file that grows while it is read is read whole:
// a caller with a limit checks the size of what it got as well.
Bytes readWholeFile(const std::filesystem::path& path,
                    const std::function<void(ByteView head, std::int64_t size)>& admit);

}  // namespace letterwise
