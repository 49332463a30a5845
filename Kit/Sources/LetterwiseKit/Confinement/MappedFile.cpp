/*
 * Maps regular files privately and records each live address range in a fixed table of atomics,
 * which a signal handler can then query by loads alone.
 */
#include "LetterwiseKit/Confinement/MappedFile.hpp"

#include <sys/mman.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <utility>

namespace letterwise {
namespace {

// The mappings alive, for the bus-error handler: a slot is claimed by its start.
struct Known {
  std::atomic<std::uintptr_t> start{0};
  std::atomic<std::uintptr_t> end{0};
};
constexpr std::size_t knownCount = 8;
Known known[knownCount];

// With all eight slots taken, a mapping still works but goes unrecorded, so holds() answers false
// for it.
void remember(std::span<std::uint8_t> bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  for (auto& slot : known) {
    std::uintptr_t empty = 0;
    if (!slot.start.compare_exchange_strong(empty, start)) continue;
    // Until this store the claimed slot's end is 0, so holds() matches nothing in it.
    slot.end.store(start + bytes.size());
    return;
  }
}

void forget(std::span<std::uint8_t> bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
  for (auto& slot : known) {
    if (slot.start.load() != start) continue;
    // End goes first: once start is 0 another thread may claim the slot, and clearing end then
    // would wipe the newcomer's.
    slot.end.store(0);
    slot.start.store(0);
    return;
  }
}

}  // namespace

bool MappedFile::holds(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const auto& slot : known) {
    const std::uintptr_t start = slot.start.load();
    // The end is exclusive: 0x2000 bytes at 0x1000 match up to 0x2fff.
    if (start != 0 && at >= start && at < slot.end.load()) return true;
  }
  return false;
}

std::optional<MappedFile> MappedFile::map(const FileDescriptor& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > std::numeric_limits<std::size_t>::max()) return std::nullopt;
  const auto size = static_cast<std::size_t>(info.st_size);
  void* start = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.get(), 0);
  if (start == MAP_FAILED) return std::nullopt;
  const std::span bytes(static_cast<std::uint8_t*>(start), size);
  remember(bytes);
  return MappedFile(bytes);
}

MappedFile::~MappedFile() {
  if (bytes_.empty()) return;
  // Before munmap, after which the kernel may reuse these addresses for another mapping.
  forget(bytes_);
  ::munmap(bytes_.data(), bytes_.size());
}

// The table goes by address, so a move leaves it alone; the emptied source's destructor returns
// early.
MappedFile::MappedFile(MappedFile&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}

}  // namespace letterwise
