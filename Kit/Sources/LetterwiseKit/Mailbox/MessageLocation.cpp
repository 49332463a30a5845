/*
 * Sizes a message, by subtracting offsets for an mbox range and by asking the file system
 * otherwise, and hashes its location.
 */
#include "LetterwiseKit/Mailbox/MessageLocation.hpp"

#include <sys/stat.h>

#include <functional>

namespace letterwise {

std::optional<std::int64_t> MessageLocation::byteCount() const {
  if (kind == Case::mbox) return end - start;
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file gives its target's size, while a
  // directory gives none.
  if (::stat(url.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace letterwise

std::size_t std::hash<letterwise::MessageLocation>::operator()(const letterwise::MessageLocation& location) const noexcept {
  std::size_t seed = 0;
  auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  bool isMbox = location.kind == letterwise::MessageLocation::Case::mbox;
  combine(isMbox ? 1 : 0);
  combine(std::filesystem::hash_value(location.url));
  // Equality compares the offsets of whole files too; leaving them out here can only add
  // collisions, never split equal locations.
  if (isMbox) {
    combine(std::hash<std::int64_t>{}(location.start));
    combine(std::hash<std::int64_t>{}(location.end));
  }
  return seed;
}
