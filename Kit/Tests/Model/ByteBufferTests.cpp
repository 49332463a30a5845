#include <gtest/gtest.h>

#include <numeric>

#include "LetterwiseKit/Model/ByteBuffer.hpp"

namespace letterwise {
namespace {

// A decoder writes into room it asked for and keeps only what it wrote; pieces appended
// around it, and growth past many capacities, keep every byte in order.
TEST(ByteBufferTests, KeepsWhatIsWrittenIntoItsRoomInOrder) {
  ByteBuffer buffer;
  Bytes expected;
  for (std::size_t round = 0; round < 200; ++round) {
    const std::size_t asked = 1000 + round * 37;
    std::uint8_t* room = buffer.room(asked);
    const std::size_t written = asked / 2 + round;
    for (std::size_t i = 0; i < written; ++i) room[i] = static_cast<std::uint8_t>(round + i);
    buffer.setSize(buffer.size() + written);
    for (std::size_t i = 0; i < written; ++i) expected.push_back(static_cast<std::uint8_t>(round + i));
    buffer.append(asBytes("--"));
    buffer.push_back('\n');
    expected.insert(expected.end(), {'-', '-', '\n'});
  }
  ASSERT_EQ(buffer.size(), expected.size());
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.end(), expected.begin()));
  buffer.pop_back();
  expected.pop_back();
  EXPECT_EQ(buffer.back(), expected.back());
}

// The shared bytes are the buffer's own, shrunk to their size; the buffer is left empty and
// can be used again.
TEST(ByteBufferTests, HandsItsBytesOnWithoutACopy) {
  ByteBuffer buffer;
  Bytes bytes(100000);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  buffer.append(bytes);
  buffer.room(1 << 20);
  const std::uint8_t* before = buffer.data();
  ByteBuffer moved = std::move(buffer);
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(moved.data(), before);
  SharedBytes shared = std::move(moved).share();
  EXPECT_TRUE(shared == bytes);
  EXPECT_TRUE(moved.empty());
  moved.append(asBytes("again"));
  EXPECT_EQ(asChars(moved), "again");

  EXPECT_TRUE(ByteBuffer().share().empty());
  ByteBuffer emptied(asBytes("abc"));
  emptied.clear();
  EXPECT_TRUE(std::move(emptied).share().empty());
}

}  // namespace
}  // namespace letterwise
