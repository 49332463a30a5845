/*
 * Writes the bytes to a uniquely named temporary in the target's own folder, closes it, then
 * renames it over the target; when writing or renaming fails, the temporary is unlinked.
 */
#include "LetterwiseKit/Platform/AtomicFile.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    // A signal can interrupt write() before it takes a byte; the same range is then tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.filename().empty()) return false;
  // A leading dot keeps the half-written file out of the way of anyone listing the folder.
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  bool written = false;
  {
    // mkostemp fills in the X's in place, so the rename and unlink below use the real name.
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    written = writeAll(fd.get(), bytes);
  }
  if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
  ::unlink(temporary.c_str());
  return false;
}

}  // namespace letterwise
