#pragma once

// Counts every allocation of a benchmark program, so the peak heap of one run can be taken
// apart from the memory that building the input left behind. Include it in exactly one
// source file of a program: it replaces the global operator new and delete.

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// GCC cannot see that the replaced operators pair malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace letterwise::bench {

inline std::atomic<std::int64_t> heapNow{0};
inline std::atomic<std::int64_t> heapPeak{0};

inline void noteAllocation(void* pointer) {
  std::int64_t now = heapNow += static_cast<std::int64_t>(malloc_usable_size(pointer));
  std::int64_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

// The heap that `run` needs at its peak on top of what was allocated before it.
template <typename Run>
std::int64_t peakHeapOf(Run run) {
  const std::int64_t before = heapNow.load();
  heapPeak = before;
  run();
  return heapPeak.load() - before;
}

}  // namespace letterwise::bench

void* operator new(std::size_t size) {
  void* pointer = std::malloc(size ? size : 1);
  if (!pointer) throw std::bad_alloc();
  letterwise::bench::noteAllocation(pointer);
  return pointer;
}

void operator delete(void* pointer) noexcept {
  if (pointer) letterwise::bench::heapNow -= static_cast<std::int64_t>(malloc_usable_size(pointer));
  std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
