#pragma once

// A regular file's bytes seen through a private mapping instead of read into fresh memory.
// Reading a large file into a buffer costs the kernel a zeroed page for every page of it
// and then a copy; a mapping shares the pages the file already has in memory.
//
// A mapping faults (SIGBUS) where another program has cut the file short since it was
// mapped: a process that maps a file sets out what it then says first
// (ParseBudget::reportCrashesAsStopped).

#include <cstdint>
#include <optional>
#include <span>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise {

class MappedFile {
 public:
  // The file's bytes from its start, at the size the file system gives now; none when the
  // file is empty or its file system maps nothing, where the caller reads it instead.
  static std::optional<MappedFile> map(const FileDescriptor& file);

  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;

  // Writable, each page copied on its first write and never into the file; pages given back
  // (ProcessMemory::releasePages) read as the file again.
  std::span<std::uint8_t> bytes() const { return bytes_; }

 private:
  explicit MappedFile(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<std::uint8_t> bytes_;
};

}  // namespace letterwise
