#include "LetterwiseKit/Mailbox/FileFingerprint.hpp"

#include <sys/stat.h>

namespace letterwise {

std::optional<FileFingerprint> FileFingerprint::of(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return FileFingerprint{static_cast<std::int64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                         static_cast<std::int64_t>(status.st_size), static_cast<std::int64_t>(status.st_mtim.tv_sec),
                         static_cast<std::int64_t>(status.st_mtim.tv_nsec)};
}

}  // namespace letterwise
