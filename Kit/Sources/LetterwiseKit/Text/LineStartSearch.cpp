#include "LetterwiseKit/Text/LineStartSearch.hpp"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace letterwise {
namespace {

using Search = std::size_t (*)(const std::uint8_t* data, std::size_t from, std::size_t size, std::uint8_t next);

// Line by line, for what is left after the vectors and where there are none.
std::size_t searchLines(const std::uint8_t* data, std::size_t from, std::size_t size, std::uint8_t next) {
  // A line feed at p counts only with a byte after it: p + 1 < size.
  for (std::size_t i = from; i + 1 < size;) {
    const void* lineFeed = std::memchr(data + i, '\n', size - 1 - i);
    if (lineFeed == nullptr) break;
    const auto p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(lineFeed) - data);
    if (data[p + 1] == next) return p;
    i = p + 1;
  }
  return size;
}

#if defined(__x86_64__)
// Each position is tested as a line feed together with the byte after it, so ordinary lines
// cost no call and no branch. A round reads up to i + 64, which its bound keeps in the data.
__attribute__((target("avx2"))) std::size_t searchAVX2(const std::uint8_t* data, std::size_t from, std::size_t size,
                                                       std::uint8_t next) {
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i after = _mm256_set1_epi8(static_cast<char>(next));
  std::size_t i = from;
  for (; i + 65 <= size; i += 64) {
    const auto* at = data + i;
    const __m256i low =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), lineFeed),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), after));
    const __m256i high =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), lineFeed),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 33)), after));
    const std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctzll(mask));
  }
  return searchLines(data, i, size, next);
}

std::size_t searchSSE2(const std::uint8_t* data, std::size_t from, std::size_t size, std::uint8_t next) {
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i after = _mm_set1_epi8(static_cast<char>(next));
  std::size_t i = from;
  for (; i + 65 <= size; i += 64) {
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      const auto* at = data + i + 16 * k;
      const __m128i both =
          _mm_and_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), lineFeed),
                        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)), after));
      mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(both))) << (16 * k);
    }
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctzll(mask));
  }
  return searchLines(data, i, size, next);
}

Search chosen() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? searchAVX2 : searchSSE2;
}
#else
Search chosen() { return searchLines; }
#endif

}  // namespace

std::size_t findLineFeedBefore(ByteView data, std::size_t from, std::uint8_t next) {
  static const Search search = chosen();
  if (from >= data.size()) return data.size();
  return search(data.data(), from, data.size(), next);
}

}  // namespace letterwise
