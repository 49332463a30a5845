#include "LetterwiseKit/Platform/FileReader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
Bytes readWholeFile(const std::filesystem::path& path) { return readWholeFile(path, nullptr); }

Bytes readWholeFile(const std::filesystem::path& path,
                    const std::function<void(ByteView head, std::int64_t size)>& admit) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw PlatformError::reading(path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw PlatformError::reading(path, errno);
  if (S_ISDIR(info.st_mode)) throw PlatformError::reading(path, EISDIR);
  Bytes bytes;
  std::uint8_t chunk[1 << 16];
  // Reads on until the buffer holds `wanted` bytes or the file ends; false at its end.
  auto readUpTo = [&](std::size_t wanted) {
    while (bytes.size() < wanted) {
      const std::size_t room = std::min(sizeof chunk, wanted - bytes.size());
      ssize_t got = ::read(fd.get(), chunk, room);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw PlatformError::reading(path, errno);
      }
      if (got == 0) return false;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return true;
  };
  if (admit) {
    const bool more = readUpTo(fileHeadBytes);
    const auto size = std::max<std::int64_t>(info.st_size, static_cast<std::int64_t>(bytes.size()));
    admit(bytes, size);
    if (!more) return bytes;
  }
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  readUpTo(SIZE_MAX);
  return bytes;
}

}  // namespace letterwise
