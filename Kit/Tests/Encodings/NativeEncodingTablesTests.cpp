/*
 * Pins the index tables of the legacy encodings to fixed sizes and sample entries, from pointer to
 * code point, and for the gb18030 ranges back to the pointer as well.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Encodings/NativeEncodingTables.hpp"

namespace letterwise {
namespace {

namespace Tables = NativeEncodingTables;

TEST(NativeEncodingTablesTests, IndexSizesAndSamples) {
  EXPECT_EQ(Tables::singleByte().size(), 28u);
  EXPECT_EQ(Tables::jis0208().size(), 11280u);
  EXPECT_EQ(Tables::jis0212().size(), 8836u);
  EXPECT_EQ(Tables::eucKR().size(), 23940u);
  EXPECT_EQ(Tables::gb18030().size(), 23940u);
  EXPECT_EQ(Tables::big5().size(), 19782u);
  EXPECT_EQ(Tables::gb18030Ranges().size(), 207u);

  // Pointer 1410 is 15 * 94, so row 16, first cell: the pair B0 A1 in EUC-JP.
  EXPECT_EQ(Tables::jis0208CodePoint(1410), U'\u4E9C');
  EXPECT_EQ(Tables::jis0208CodePoint(8 * 94), std::nullopt);  // row 9 is empty
  EXPECT_EQ(Tables::jis0212CodePoint(1410), U'\u4E02');
  // The pointer is 47 * 190 + 96 = 9026, for the pair B0 A1.
  EXPECT_EQ(Tables::eucKRCodePoint((0xB0 - 0x81) * 190 + 0xA1 - 0x41), U'\uAC00');
  EXPECT_EQ(Tables::big5CodePoint((0x87 - 0x81) * 157), U'\u43F0');
  // 1133 is 7 * 157 + 34, the pair 88 62.
  EXPECT_EQ(Tables::big5CodePoint(1133), std::nullopt);  // decoded to two code points instead
  EXPECT_EQ(Tables::big5CodePoint(999999), std::nullopt);
  ASSERT_NE(Tables::singleByteNamed("iso-8859-16"), nullptr);
  EXPECT_EQ(Tables::singleByteNamed("iso-8859-16")->upper[0xA4 - 0x80], u'\u20AC');
  EXPECT_EQ(Tables::singleByteNamed("x-user-defined"), nullptr);
  // Names are compared exactly, so a capital letter finds nothing.
  EXPECT_EQ(Tables::singleByteNamed("Windows-1252"), nullptr);
}

TEST(NativeEncodingTablesTests, Gb18030Ranges) {
  EXPECT_EQ(Tables::gb18030RangesCodePoint(0), U'\u0080');
  EXPECT_EQ(Tables::gb18030RangesCodePoint(7457), U'\uE7C7');
  EXPECT_EQ(Tables::gb18030RangesCodePoint(39419), U'\uFFFF');
  EXPECT_EQ(Tables::gb18030RangesCodePoint(39420), std::nullopt);
  // Pointers between 39419 and 189000 map to nothing. From 189000 on the code point is pointer -
  // 189000 + 0x10000, so 1237575 gives U+10FFFF, the last one.
  EXPECT_EQ(Tables::gb18030RangesCodePoint(189000), U'\U00010000');
  EXPECT_EQ(Tables::gb18030RangesCodePoint(1237575), U'\U0010FFFF');
  EXPECT_EQ(Tables::gb18030RangesCodePoint(1237576), std::nullopt);
  // The reverse agrees wherever a pointer maps.
  for (std::uint32_t pointer : {0u, 35u, 7457u, 19042u, 39419u, 189000u, 1237575u}) {
    std::optional<char32_t> cp = Tables::gb18030RangesCodePoint(pointer);
    ASSERT_TRUE(cp) << pointer;
    EXPECT_EQ(Tables::gb18030RangesPointer(*cp), pointer);
  }
}

}  // namespace
}  // namespace letterwise
