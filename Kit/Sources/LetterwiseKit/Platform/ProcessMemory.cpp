#include "LetterwiseKit/Platform/ProcessMemory.hpp"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace letterwise::ProcessMemory {

void keepFreedMemory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' allocators follow none of this, and would only hold the step in their
  // quarantine.
  return;
#endif
  constexpr std::size_t step = std::size_t{256} << 20;
  // The reading runs on a thread of its own, which would otherwise get an arena of its own:
  // mapped apart from this heap, in small pages, none of it advised below.
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_MAX, 0);
  ::mallopt(M_TRIM_THRESHOLD, INT_MAX);
  ::mallopt(M_TOP_PAD, static_cast<int>(step));
  // Grows the heap now; untouched, the step costs address space only.
  const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // Volatile, or the compiler drops a block that nothing uses.
  void* volatile block = std::malloc(step);
  std::free(block);
  const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
  // Huge pages from the first boundary on: a large message's decoded parts then take one
  // fault for each huge page instead of one for each small one. A small file's few hundred
  // kilobytes mostly stay below the boundary, and past it cost one zeroed huge page.
  const auto start = (before + hugePage - 1) & ~(hugePage - 1);
  const auto end = after & ~(hugePage - 1);
  // Only advice: where the kernel cannot follow it, nothing changes.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void releasePages(std::span<std::uint8_t> bytes) {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  const auto start = (first + page - 1) & ~(page - 1);
  const auto end = (first + bytes.size()) & ~(page - 1);
  // Only advice: where the kernel refuses, the bytes stay as they were.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

}  // namespace letterwise::ProcessMemory
