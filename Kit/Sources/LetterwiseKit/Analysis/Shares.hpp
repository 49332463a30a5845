#pragma once

// A flood of links (a million in one body) is worked through in shares on a few threads at
// once; every share keeps its place, so the result is the one a single thread would give.

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace letterwise::Shares {

constexpr std::size_t mostThreads = 4;

// The threads `count` items are worth at `leastPerThread` or more each: one to four.
inline std::size_t threadsFor(std::size_t count, std::size_t leastPerThread) {
  if (count < 2 * leastPerThread) return 1;
  // Asked once: the answer is read from a file, and an HTML body asks for each of its texts.
  static const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(std::min<std::size_t>(cores, count / leastPerThread), 1, mostThreads);
}

// Runs work(from, to) over `threads` shares of [0, count), this thread taking the first.
template <typename Work>
void run(std::size_t count, std::size_t threads, const Work& work) {
  const std::size_t share = (count + threads - 1) / std::max<std::size_t>(threads, 1);
  std::vector<std::future<void>> others;
  for (std::size_t t = 1; t < threads; ++t) {
    const std::size_t from = std::min(count, t * share);
    const std::size_t to = std::min(count, from + share);
    try {
      others.push_back(std::async(std::launch::async, work, from, to));
    } catch (const std::system_error&) {
      work(from, to);  // no thread to be had: here, then
    }
  }
  work(0, std::min(count, share));
  for (auto& other : others) other.get();
}

// Grows `items` to `size` default-made items. A million of them span tens of thousands of
// pages, and the kernel's mapping of each page on its first use is most of what making them
// costs: a few threads take the first touches at once, one byte a page of the new storage,
// before the items are made there (`volatile` so the touches are not left out as unread).
// Without it the analysis of 10 MB of bare addresses took about a seventh longer.
template <typename Item>
void grow(std::vector<Item>& items, std::size_t size) {
  constexpr std::size_t pageBytes = 4096;
  constexpr std::size_t leastBytesPerThread = 256 * pageBytes;
  if (size <= items.size()) return;
  items.reserve(size);
  auto* fresh = reinterpret_cast<volatile unsigned char*>(items.data() + items.size());
  const std::size_t bytes = (size - items.size()) * sizeof(Item);
  run(bytes, threadsFor(bytes, leastBytesPerThread), [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; at += pageBytes) fresh[at] = 0;
  });
  items.resize(size);
}

}  // namespace letterwise::Shares
