#pragma once

// One state of a file on disk, so that a message kept in memory is shown again only while
// its file is the one it was read from: same device, inode, size and modification time.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace letterwise {

struct FileFingerprint {
  std::int64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;

  // From the file's status, links followed; none when the file is gone or cannot be reached.
  static std::optional<FileFingerprint> of(const std::filesystem::path& path);

  friend bool operator==(const FileFingerprint&, const FileFingerprint&) = default;
};

}  // namespace letterwise
