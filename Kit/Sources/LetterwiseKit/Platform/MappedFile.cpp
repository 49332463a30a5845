/*
 * Maps a whole regular file into memory and unmaps it on destruction; an empty file, another kind
 * of file or a failed call gives nullopt.
 */
#include "LetterwiseKit/Platform/MappedFile.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <limits>
#include <utility>

namespace letterwise {

std::optional<MappedFile> MappedFile::map(const FileDescriptor& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  // A private mapping is copy-on-write: changes to the bytes never reach the file.
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.get(), 0);
  if (start == MAP_FAILED) return std::nullopt;
  return MappedFile(std::span(static_cast<std::uint8_t*>(start), size));
}

MappedFile::~MappedFile() {
  if (!bytes_.empty()) ::munmap(bytes_.data(), bytes_.size());
}

// The source is left empty, so its destructor doesn't unmap these pages.
MappedFile::MappedFile(MappedFile&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

}  // namespace letterwise
