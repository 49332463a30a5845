/*
 * Checks that picture types are told from their leading bytes, and that a bitmap survives
 * encoding, inspection and scaling in each writable type tried here.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

TEST(ImageCodecTests, TypesFromLeadingBytes) {
  // Strings with zero bytes are given an explicit length, since a plain literal would end at the
  // first zero. BM alone is too short to count as a bitmap, and an avif brand wins over the mif1
  // listed after it.
  std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {std::string("\x89PNG\r\n\x1A\n", 8), "png"},
      {"\xFF\xD8\xFF\xE0", "jpeg"},
      {"GIF89a", "gif"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "webp"},
      {std::string("II*\0", 4), "tiff"},
      {std::string("MM\0*", 4), "tiff"},
      {"BM" + std::string(30, '\0'), "bmp"},
      {"BM", std::nullopt},
      {std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), "heic"},
      {std::string("\0\0\0\x14" "ftypmif1\0\0\0\0mif1", 20), "heif"},
      {std::string("\0\0\0\x14" "ftypavif\0\0\0\0mif1", 20), "avif"},
      {"%PDF-1.4", std::nullopt},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(ImageCodec::typeOf(test::bytesOf(bytes)), type) << bytes;
}

TEST(ImageCodecTests, RoundTripsWithoutADisplay) {
  Bitmap red = Bitmap::filled(30, 20, 0xFFFF0000);
  for (std::string type : {"png", "jpeg", "bmp", "webp", "tiff"}) {
    auto bytes = ImageCodec::encode(red, type);
    ASSERT_TRUE(bytes) << type;
    EXPECT_EQ(ImageCodec::typeOf(*bytes), type);
    auto source = ImageCodec::inspect(*bytes, type);
    ASSERT_TRUE(source) << type;
    EXPECT_EQ(source->width, 30);
    EXPECT_EQ(source->height, 20);
    EXPECT_EQ(source->imageCount, 1);
    // The limit applies to the longer side: 30 by 20 with a limit of 15 becomes 15 by 10.
    auto small = ImageCodec::thumbnail(*bytes, type, 15);
    ASSERT_TRUE(small) << type;
    EXPECT_EQ(small->width(), 15);
    EXPECT_EQ(small->height(), 10);
    // Shifting by 16 picks out the red channel; it is compared with a floor because lossy types do
    // not return exactly 0xFF.
    EXPECT_GT((small->pixel(5, 5) >> 16) & 0xFF, 0xE0u) << type;
  }
  // Pictures are never scaled up, and bytes of another type are not read.
  auto png = ImageCodec::encodePNG(red);
  EXPECT_EQ(ImageCodec::thumbnail(*png, "png", 4000)->width(), 30);
  EXPECT_FALSE(ImageCodec::inspect(*png, "jpeg"));
  EXPECT_FALSE(ImageCodec::thumbnail(test::bytesOf("not a picture"), "png", 100));
}

}  // namespace
}  // namespace letterwise
