#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

std::string patterned(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return text;
}

// The buffer whose room is never zero-filled reads what the vector reads, at each size around
// the head and the read step, with and without a cap, and for a file larger than its size says.
TEST(FileReaderTests, BothBuffersReadTheSameBytes) {
  test::TempDir dir;
  struct Case {
    std::size_t size;
    std::optional<std::int64_t> cap;
  };
  const std::vector<Case> cases = {
      {0, std::nullopt},
      {1, std::nullopt},
      {fileHeadBytes, std::nullopt},
      {fileHeadBytes + 1, std::nullopt},
      {65539, std::nullopt},
      {300'001, std::nullopt},
      {300'001, 10},
      {300'001, 70'000},
      {5, 4},
      {5, 0},
  };
  for (const auto& c : cases) {
    const auto path = dir.write("f" + std::to_string(c.size), patterned(c.size));
    std::vector<std::int64_t> sizes;
    AdmitFile admit = [&](ByteView head, std::int64_t size) {
      EXPECT_EQ(head.size(), std::min(c.size, fileHeadBytes));
      EXPECT_EQ(asChars(head), patterned(c.size).substr(0, head.size()));
      sizes.push_back(size);
      return c.cap;
    };
    const Bytes vector = readWholeFile(path, admit);
    const ByteBuffer buffer = readWholeFileUnfilled(openRegularFile(path), path, admit);
    const std::size_t expected = c.cap ? std::min<std::size_t>(c.size, static_cast<std::size_t>(*c.cap) + 1) : c.size;
    EXPECT_EQ(vector.size(), expected) << c.size;
    EXPECT_EQ(asChars(buffer), asChars(vector)) << c.size;
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{static_cast<std::int64_t>(c.size), static_cast<std::int64_t>(c.size)}));
  }
  // The kernel's own files say 0 bytes and hold more.
  const ByteBuffer maps = readWholeFileUnfilled(openRegularFile("/proc/self/maps"), "/proc/self/maps",
                                                [](ByteView, std::int64_t) { return std::optional<std::int64_t>(); });
  EXPECT_GT(maps.size(), 0u);
  const ByteBuffer capped =
      readWholeFileUnfilled(openRegularFile("/proc/self/maps"), "/proc/self/maps",
                            [](ByteView, std::int64_t) { return std::optional<std::int64_t>(10); });
  EXPECT_EQ(capped.size(), 11u);
}

}  // namespace
}  // namespace letterwise
