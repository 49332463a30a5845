/*
 * Checks ByteReader over one small byte sequence: plain reads in both byte orders, refusal of
 * reads that do not fit, and zero-padded reads. The last test compares the padded reads with a
 * plain byte-by-byte model at each offset and for four integer widths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "LetterwiseKit/Text/ByteReader.hpp"

namespace letterwise {
namespace {

// Nine bytes, one more than the widest number, so that an eight-byte read can fit at offsets 0 and
// 1 and is cut off from 2 on. The expected values below depend on these bytes.
const Bytes sample{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};

TEST(ByteReaderTests, NumbersReadInEitherByteOrder) {
  const ByteReader reader(sample);
  EXPECT_EQ(reader.u16le(0), 0x0201);
  EXPECT_EQ(reader.u32le(1), 0x05040302u);
  EXPECT_EQ(reader.u64le(0), 0x0807060504030201u);
  EXPECT_EQ(reader.u32be(0), 0x01020304u);
  EXPECT_EQ(reader.read<std::uint16_t>(7, ByteOrder::bigEndian), 0x08FF) << "the last two bytes";
  EXPECT_EQ(reader.read<std::uint8_t>(8, ByteOrder::littleEndian), 0xFF);
}

TEST(ByteReaderTests, ANumberReachingPastTheEndIsNotRead) {
  const ByteReader reader(sample);
  struct Case {
    std::uint64_t offset;
    const char* why;
  };
  // Offset 6 needs bytes 6 to 9, but 8 is the last. The largest offset plus 4 wraps around to 2,
  // which a check on the plain sum would take for inside.
  for (const Case& c : {Case{6, "one byte short"}, Case{9, "at the end"}, Case{100, "far past the end"},
                        Case{std::numeric_limits<std::uint64_t>::max() - 1, "an offset that would wrap around"}}) {
    EXPECT_EQ(reader.u32le(c.offset), std::nullopt) << c.why;
    EXPECT_EQ(reader.u32be(c.offset), std::nullopt) << c.why;
  }
  EXPECT_FALSE(ByteReader(ByteView()).u16le(0)) << "nothing to read";
  EXPECT_TRUE(reader.contains(9, 0)) << "an empty range at the end lies inside";
  EXPECT_FALSE(reader.contains(10, 0));
}

TEST(ByteReaderTests, ZeroPaddedReadsTakeTheBytesPresentAndZerosForTheRest) {
  const ByteReader reader(sample);
  // Bytes 7 and 8 are 08 FF, followed by two zeros; the byte order decides which end of the number
  // they fill.
  EXPECT_EQ(reader.readZeroPadded<std::uint32_t>(7, ByteOrder::littleEndian), 0x0000FF08u);
  EXPECT_EQ(reader.readZeroPadded<std::uint32_t>(7, ByteOrder::bigEndian), 0x08FF0000u)
      << "the missing bytes are the low-order ones";
  EXPECT_EQ(reader.readZeroPadded<std::uint32_t>(0, ByteOrder::littleEndian), 0x04030201u);
  EXPECT_EQ(reader.readZeroPadded<std::uint16_t>(9, ByteOrder::littleEndian), 0);
  EXPECT_EQ(reader.readZeroPadded<std::uint16_t>(std::numeric_limits<std::uint64_t>::max(), ByteOrder::littleEndian), 0);
}

// A number wholly inside is read in one piece, one cut off byte by byte: at every offset both
// must give what the bytes spell out, each missing one a zero.
template <typename T>
void expectZeroPaddedAtEveryOffset(const ByteReader& reader) {
  // Goes one past the size, so reads that start at the end and beyond it are covered too.
  for (std::uint64_t offset = 0; offset <= sample.size() + 1; ++offset) {
    std::uint64_t little = 0, big = 0;
    // Spells out both orders at once: for two bytes at offset 8, FF and a missing 00 give little
    // 0x00FF and big 0xFF00.
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      const std::uint64_t byte = offset + i < sample.size() ? sample[offset + i] : 0;
      little |= byte << (8 * i);
      big = big << 8 | byte;
    }
    EXPECT_EQ(reader.readZeroPadded<T>(offset, ByteOrder::littleEndian), static_cast<T>(little))
        << sizeof(T) << " bytes at " << offset;
    EXPECT_EQ(reader.readZeroPadded<T>(offset, ByteOrder::bigEndian), static_cast<T>(big))
        << sizeof(T) << " bytes at " << offset;
  }
}

TEST(ByteReaderTests, ZeroPaddedReadsAgreeInsideAndAcrossTheEnd) {
  const ByteReader reader(sample);
  expectZeroPaddedAtEveryOffset<std::uint8_t>(reader);
  expectZeroPaddedAtEveryOffset<std::uint16_t>(reader);
  expectZeroPaddedAtEveryOffset<std::uint32_t>(reader);
  expectZeroPaddedAtEveryOffset<std::uint64_t>(reader);
}

}  // namespace
}  // namespace letterwise
