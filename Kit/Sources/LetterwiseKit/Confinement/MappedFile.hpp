#pragma once

// A regular file's bytes seen through a private mapping instead of read into fresh memory.
// Reading a large file into a buffer costs the kernel a zeroed page for every page of it
// and then a copy; a mapping shares the pages the file already has in memory.
//
// A mapping faults (SIGBUS) where another program has cut the file short since it was
// mapped: a process that maps a file sets out what it then says first
// (ParseBudget::reportCrashesAsStopped), which it says only for a fault inside a mapping of
// this kind (holds()).
//
// The pages are the file's own until first written: another program's writes show through.
// So a reader may meet bytes that change under it between two looks, and no reader counts
// first and then fills without a bound: every write stops at the room it was given.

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

  // Whether `address` lies in a file mapped here and not yet unmapped; safe in a signal
  // handler. Up to a few mappings at once are known (a process reads one file at a time).
  static bool holds(const void* address);

 private:
  explicit MappedFile(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  std::span<std::uint8_t> bytes_;
};

}  // namespace letterwise
