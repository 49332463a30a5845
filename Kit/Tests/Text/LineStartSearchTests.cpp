#include "LetterwiseKit/Text/LineStartSearch.hpp"

#include <gtest/gtest.h>

namespace letterwise {
namespace {

std::size_t naive(ByteView data, std::size_t from, std::uint8_t next) {
  for (std::size_t p = from; p + 1 < data.size(); ++p)
    if (data[p] == '\n' && data[p + 1] == next) return p;
  return data.size();
}

// Every length around the vectors' widths, every start, line feeds dense and sparse, the
// byte after them right and wrong, and a line feed as the very last byte.
TEST(LineStartSearchTests, FindsWhatALineByLineSearchFinds) {
  std::uint32_t state = 11;
  auto random = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (std::size_t size : {0u, 1u, 2u, 3u, 31u, 32u, 33u, 63u, 64u, 65u, 66u, 127u, 128u, 129u, 130u, 300u}) {
    for (unsigned density : {2u, 7u, 40u, 1000u}) {
      Bytes data(size);
      for (auto& byte : data) {
        const unsigned r = random();
        byte = r % density == 0 ? '\n' : (r / density) % 3 == 0 ? 'F' : static_cast<std::uint8_t>('a' + r % 26);
      }
      if (size > 0 && density == 7) data.back() = '\n';
      for (std::size_t from = 0; from <= size + 1; ++from)
        EXPECT_EQ(findLineFeedBefore(data, from, 'F'), naive(data, from, 'F')) << size << " " << density << " " << from;
    }
  }
}

}  // namespace
}  // namespace letterwise
