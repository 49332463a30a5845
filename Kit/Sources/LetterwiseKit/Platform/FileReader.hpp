#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "LetterwiseKit/Model/ByteBuffer.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise {

// A regular file opened for reading. Nothing else is: a pipe, a device or a socket could
// feed bytes without end or hold the reader forever, so opening one fails with EINVAL (and a
// folder with EISDIR), before a byte is read and without waiting for a writer.
// Throws PlatformError (made from errno).
FileDescriptor openRegularFile(const std::filesystem::path& path);

// The whole file, read with read() into one buffer: a file that another program truncates
// while we read it gives a short buffer or an error, never a fault in a mapping.
// Throws PlatformError (made from errno) when the file cannot be opened or read.
Bytes readWholeFile(const std::filesystem::path& path);

// How many bytes from a file's start `admit` sees: enough to tell its format.
inline constexpr std::size_t fileHeadBytes = 2048;

// Says before the rest is read whether it is wanted: it gets the first fileHeadBytes (fewer
// for a shorter file) and the size the file system gives, throws to refuse the file, and
// returns the most bytes its caller takes (none: no cap).
using AdmitFile = std::function<std::optional<std::int64_t>(ByteView head, std::int64_t size)>;

// The same, with a say before the rest is read, so that refusing a huge file costs nothing.
// A file that grows while it is read is read on, but never past one byte more than the cap
// `admit` gave: a caller with a limit checks the size of what it got as well.
Bytes readWholeFile(const std::filesystem::path& path, const AdmitFile& admit);

// The same from a file already open (openRegularFile), from its current offset; `path`
// only names it in errors.
Bytes readWholeFile(const FileDescriptor& file, const std::filesystem::path& path, const AdmitFile& admit);

// The same into a buffer whose room is not zero-filled before read() writes it: a large
// file is then written once, not twice.
ByteBuffer readWholeFileUnfilled(const FileDescriptor& file, const std::filesystem::path& path, const AdmitFile& admit);

}  // namespace letterwise
