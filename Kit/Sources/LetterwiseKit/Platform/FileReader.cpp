#include "LetterwiseKit/Platform/FileReader.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

constexpr std::size_t readStep = 1 << 16;

// A large buffer asks for huge pages: each small page of fresh memory costs a fault on its
// first write, and a 20 MB file has five thousand of them. Only advice; nothing changes
// where the kernel cannot follow it.
void adviseHugePages(const std::uint8_t* data, std::size_t size) {
  constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(hugePage - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

FileDescriptor openRegularFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw PlatformError::reading(path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw PlatformError::reading(path, errno);
  if (S_ISDIR(info.st_mode)) throw PlatformError::reading(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw PlatformError::reading(path, EINVAL);
  return fd;
}

Bytes readWholeFile(const std::filesystem::path& path) { return readWholeFile(path, nullptr); }

Bytes readWholeFile(const std::filesystem::path& path, const AdmitFile& admit) {
  return readWholeFile(openRegularFile(path), path, admit);
}

namespace {

// What the reading below needs of its buffer: a vector of bytes fills the room it grows by
// with zeros, which read() then overwrites; a ByteBuffer's room is left as it is.
struct VectorRoom {
  Bytes& bytes;
  std::size_t size() const { return bytes.size(); }
  const std::uint8_t* data() const { return bytes.data(); }
  std::uint8_t* grow(std::size_t total) {
    bytes.resize(total);
    return bytes.data();
  }
  void setSize(std::size_t size) { bytes.resize(size); }
  std::uint8_t* reserve(std::size_t total) {
    bytes.reserve(total);
    return bytes.data();
  }
};

struct BufferRoom {
  ByteBuffer& bytes;
  std::size_t size() const { return bytes.size(); }
  const std::uint8_t* data() const { return bytes.data(); }
  std::uint8_t* grow(std::size_t total) { return bytes.room(total - bytes.size()) - bytes.size(); }
  void setSize(std::size_t size) { bytes.setSize(size); }
  std::uint8_t* reserve(std::size_t total) { return grow(total); }
};

template <class Room>
void readInto(Room bytes, const FileDescriptor& file, const std::filesystem::path& path, const AdmitFile& admit) {
  const int fd = file.get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw PlatformError::reading(path, errno);
  if (S_ISDIR(info.st_mode)) throw PlatformError::reading(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw PlatformError::reading(path, EINVAL);
  // Past this the caller refuses the file whatever follows, so one more byte is enough to
  // tell it so.
  std::size_t most = std::numeric_limits<std::size_t>::max();
  // read() writes straight into the buffer's own storage, so every byte is copied once.
  // Reads on until the buffer holds `wanted` bytes (never more than `most`) or the file
  // ends; false at its end or at `most`.
  auto readUpTo = [&](std::size_t wanted) {
    wanted = std::min(wanted, most);
    while (bytes.size() < wanted) {
      const std::size_t have = bytes.size();
      std::uint8_t* data = bytes.grow(wanted);
      const ssize_t got = ::read(fd, data + have, wanted - have);
      const int error = errno;
      bytes.setSize(have + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      if (got < 0) {
        if (error == EINTR) continue;
        throw PlatformError::reading(path, error);
      }
      if (got == 0) return false;
    }
    return bytes.size() < most;
  };
  if (admit) {
    const bool more = readUpTo(fileHeadBytes);
    const auto size = std::max<std::int64_t>(info.st_size, static_cast<std::int64_t>(bytes.size()));
    if (const auto cap = admit(ByteView(bytes.data(), bytes.size()), size))
      most = static_cast<std::size_t>(std::max<std::int64_t>(*cap, 0)) + 1;
    if (bytes.size() >= most) {
      bytes.setSize(most);
      return;
    }
    if (!more) return;
  }
  // Room for the size the file system gives and one more step, which finds the end without
  // moving what was read.
  if (info.st_size > 0) {
    const std::size_t expected = std::min(static_cast<std::size_t>(info.st_size), most);
    const std::size_t room = std::min(expected + readStep, most);
    adviseHugePages(bytes.reserve(room), room);
    if (!readUpTo(expected)) return;
  }
  while (readUpTo(bytes.size() + readStep)) {
  }
}

}  // namespace

Bytes readWholeFile(const FileDescriptor& file, const std::filesystem::path& path, const AdmitFile& admit) {
  Bytes bytes;
  readInto(VectorRoom{bytes}, file, path, admit);
  return bytes;
}

ByteBuffer readWholeFileUnfilled(const FileDescriptor& file, const std::filesystem::path& path,
                                 const AdmitFile& admit) {
  ByteBuffer bytes;
  readInto(BufferRoom{bytes}, file, path, admit);
  return bytes;
}

}  // namespace letterwise
