/*
 * Checks how pictures embedded in a message are matched to their names, decoded within limits and
 * sent on as PNG. A name and a part's content id are compared through InlineImages::key, decode()
 * handles one picture, and reencoded() takes the parts that the descriptors name. A Budget adds up
 * pictures, bytes, pixels and decoding work over several parts, so its tests depend on the order
 * of their calls. Most inputs are made with ImageCodec at run time; the others are written or
 * patched by hand to get forms it doesn't produce.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Images/InlineImages.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using Part = InlineImages::Part;
using Descriptor = HTMLReducer::Run::InlineImage;

Bytes picture(int width, int height, const char* type = "png") {
  // A failed encoding is reported with EXPECT because ASSERT can't be used in a function that
  // returns a value; the caller then goes on with empty bytes.
  auto bytes = ImageCodec::encode(Bitmap::filled(width, height, 0xFF2266AA), type);
  EXPECT_TRUE(bytes) << type;
  return bytes.value_or(Bytes{});
}

Part makePart(std::string contentId, Bytes content, std::string name = "logo.png") {
  // The size is read before content is moved from. The type is declared as image/png whatever the
  // bytes are, and some tests pass JPEG or TIFF this way.
  auto size = static_cast<std::int64_t>(content.size());
  return Part{std::move(name), "image/png", size, true, std::move(contentId), std::move(content)};
}

Descriptor named(std::string contentID) { return Descriptor{std::move(contentID), std::nullopt, std::nullopt, ""}; }

std::pair<int, int> pngSize(ByteView bytes) {
  EXPECT_EQ(ImageCodec::typeOf(bytes), "png");
  auto source = ImageCodec::inspect(bytes, "png");
  // {0, 0} matches no expected size, so a picture that can't be read fails the caller's comparison
  // too.
  if (!source) return {0, 0};
  return {source->width, source->height};
}

// A JPEG that records "rotate 90° clockwise" in an Exif segment right after its start.
Bytes rotatedJPEG(int width, int height) {
  Bytes jpeg = picture(width, height, "jpeg");
  // The length is given because the data contains NUL bytes, at which a plain string literal would
  // end.
  const std::string tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  // A JPEG segment's length includes its own two bytes: 6 + 26 + 2 = 34. That fits in the low
  // byte, and the zero before it in the segment is the high one.
  const auto length = static_cast<char>(payload.size() + 2);
  const std::string segment = std::string("\xFF\xE1\0", 3) + length + payload;
  // Two bytes in is just past the marker that starts the file.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

TEST(InlineImagesTests, Keys) {
  // White space and angle brackets around an id are dropped and letters lower-cased, so "<>"
  // leaves an empty key.
  std::vector<std::pair<std::string, std::string>> cases{
      {"<Logo1>", "logo1"}, {" logo1", "logo1"}, {"LOGO1", "logo1"}, {"\r\n<a@B.test>\t", "a@b.test"}, {"<>", ""},
  };
  for (const auto& [id, key] : cases) EXPECT_EQ(InlineImages::key(id), key) << id;

  std::vector<Part> parts{makePart("other", {}), makePart("<Logo1>", {1}), makePart("logo1", {2})};
  // Inserting in front shifts the rest, so parts[2] is "<Logo1>", the first of two parts with that
  // key.
  parts.insert(parts.begin(), Part{"none.png", "image/png", 0, true, std::nullopt, {}});
  EXPECT_EQ(InlineImages::part("LOGO1", parts), &parts[2]);
  // An empty key must match nothing, not even the part without a content id.
  EXPECT_EQ(InlineImages::part("<>", parts), nullptr);
  EXPECT_EQ(InlineImages::part("missing", parts), nullptr);
}

TEST(InlineImagesTests, DecodesWithinTheLimits) {
  const auto limits = InlineImages::Limits::standard;
  EXPECT_EQ(limits, InlineImages::Limits());
  EXPECT_EQ(limits.maxDecodedSide, 2048);

  auto large = InlineImages::decode(picture(4000, 3000, "jpeg"), limits);
  ASSERT_TRUE(large);
  // The longer side is brought down to 2048 and the other follows: 3000 × 2048 / 4000 = 1536.
  EXPECT_EQ(large->width(), 2048);
  EXPECT_EQ(large->height(), 1536);

  // Already within the limit, so it keeps its size and isn't enlarged.
  auto small = InlineImages::decode(picture(100, 50), limits);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 100);
  EXPECT_EQ(small->height(), 50);

  // Stored as 40 × 20 and turned by a quarter, so width and height change places.
  auto rotated = InlineImages::decode(rotatedJPEG(40, 20), limits);
  ASSERT_TRUE(rotated);
  EXPECT_EQ(rotated->width(), 20);
  EXPECT_EQ(rotated->height(), 40);

  // One 1×1 GIF written by hand: Qt writes none.
  const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);
  EXPECT_TRUE(InlineImages::decode(test::bytesOf(gif), limits));
  EXPECT_TRUE(InlineImages::decode(picture(10, 10, "webp"), limits));
  EXPECT_TRUE(InlineImages::decode(picture(10, 10, "bmp"), limits));

  // 16384 is the longest side accepted in the source. This is checked apart from the 2048 of the
  // result, to which larger pictures are scaled.
  EXPECT_FALSE(InlineImages::decode(picture(16385, 10), limits));
  EXPECT_TRUE(InlineImages::decode(picture(16384, 10), limits));
  // picture() has just encoded this TIFF, so it is refused for its format and not for want of a
  // codec.
  EXPECT_FALSE(InlineImages::decode(picture(10, 10, "tiff"), limits));
  EXPECT_FALSE(InlineImages::decode(test::bytesOf("<svg xmlns='http://www.w3.org/2000/svg'/>"), limits));
  EXPECT_FALSE(InlineImages::decode(test::bytesOf("no picture at all"), limits));
  EXPECT_FALSE(InlineImages::decode(Bytes{}, limits));
  // Half a PNG still begins correctly, but a partly decoded picture must not be returned.
  Bytes cut = picture(100, 50);
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(InlineImages::decode(cut, limits));
}

// Pictures that a confined process sent again as PNG are decoded as PNG or not at all: bytes
// of any other form never reach their decoder in the window.
TEST(InlineImagesTests, OnlyPNGLimitsDecodeNothingElse) {
  InlineImages::Limits onlyPNG = InlineImages::Limits::standard;
  onlyPNG.onlyPNG = true;
  const std::string gif("GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);
  const std::vector<std::pair<std::string, Bytes>> others{
      {"jpeg", picture(10, 10, "jpeg")},
      {"webp", picture(10, 10, "webp")},
      {"bmp", picture(10, 10, "bmp")},
      {"gif", test::bytesOf(gif)},
  };
  for (const auto& [type, bytes] : others) {
    // Decoding under the standard limits comes first to show that the bytes are good, so the
    // refusal below is due to onlyPNG.
    EXPECT_TRUE(InlineImages::decode(bytes, InlineImages::Limits::standard)) << type;
    EXPECT_FALSE(InlineImages::decode(bytes, onlyPNG)) << type;
  }
  EXPECT_TRUE(InlineImages::decode(picture(10, 10), onlyPNG));
}

TEST(InlineImagesTests, DecodesHEICWhenAnEncoderMakesOne) {
  auto heic = ImageCodec::encode(Bitmap::filled(64, 32, 0xFF336699), "heic");
  // Whether HEIC can be written depends on the plugins installed, so the test is skipped where it
  // can't be.
  if (!heic) GTEST_SKIP() << "no HEIC encoder here";
  EXPECT_EQ(ImageCodec::typeOf(*heic), "heic");
  auto limits = InlineImages::Limits::standard;
  limits.maxDecodedSide = 32;
  auto bitmap = InlineImages::decode(*heic, limits);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width(), 32);
  EXPECT_EQ(bitmap->height(), 16);
}

TEST(InlineImagesTests, ReencodesTheNamedPartsAsPNG) {
  std::vector<Part> parts{makePart("<unused>", picture(5, 5)), makePart("<Logo1>", picture(4000, 3000, "jpeg"), "logo.jpg"),
                          makePart("small", picture(100, 50))};
  EXPECT_TRUE(InlineImages::reencoded(parts, {}).empty());

  // The result follows the order of the names, not of the parts. "<logo1>" and "LOGO1" are one key
  // and give one part, and a name without a part is passed over.
  auto result = InlineImages::reencoded(parts, {named("small"), named("<logo1>"), named("LOGO1"), named("nothing")});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].contentId, "small");
  EXPECT_EQ(pngSize(result[0].content), std::make_pair(100, 50));
  EXPECT_EQ(result[1].filename, "logo.jpg");
  EXPECT_EQ(result[1].declaredType, "image/png");
  // The size still tells the length of the original attachment, although the content is now a
  // smaller picture in another format.
  EXPECT_EQ(result[1].size, static_cast<std::int64_t>(parts[1].content.size()));
  EXPECT_EQ(result[1].contentId, "<Logo1>");
  EXPECT_TRUE(result[1].inline_);
  EXPECT_EQ(pngSize(result[1].content), std::make_pair(2048, 1536));

  // Two parts with one key: the first is the one named, however often and in whatever form.
  std::vector<Part> twins{makePart("<Twin>", picture(3, 3), "first.png"), makePart("twin", picture(6, 6), "second.png")};
  auto twin = InlineImages::reencoded(twins, {named("nothing"), named("TWIN"), named("nothing"), named(" <twin> ")});
  ASSERT_EQ(twin.size(), 1u);
  EXPECT_EQ(twin[0].filename, "first.png");
  EXPECT_EQ(pngSize(twin[0].content), std::make_pair(3, 3));

  std::vector<Part> refused{makePart("wide", picture(16385, 10)), makePart("tiff", picture(10, 10, "tiff"))};
  // A refused picture must not travel on in its original form, so whatever comes back for it has
  // no content.
  for (const auto& part : InlineImages::reencoded(refused, {named("wide"), named("tiff")})) EXPECT_TRUE(part.content.empty());
}

TEST(InlineImagesTests, BudgetCountsPicturesAndBytes) {
  const Bytes tiny = picture(2, 2);
  std::vector<Part> parts;
  std::vector<Descriptor> names;
  for (int i = 0; i < 101; ++i) {
    parts.push_back(makePart("p" + std::to_string(i), tiny));
    names.push_back(named("p" + std::to_string(i)));
  }
  auto result = InlineImages::reencoded(parts, names);
  // The picture past the limit of 100 keeps its place in the result, but its content is empty.
  ASSERT_EQ(result.size(), 101u);
  EXPECT_FALSE(result[99].content.empty());
  EXPECT_TRUE(result[100].content.empty());

  // Limits scaled down: 3 × 1000 bytes granted, parts of at most 600 bytes decoded.
  InlineImages::Limits limits;
  limits.maxTotalBytes = 1000;
  limits.maxPartBytes = 600;
  Bytes big = picture(100, 100);
  // The calls below need this bound: 601 bytes plus two pictures under 200 make at most 999,
  // within the 1000 allowed.
  ASSERT_LT(tiny.size(), 200u);
  big.resize(601, 0);  // still starts like a PNG, too long to be decoded
  InlineImages::Budget budget{limits};
  // One byte over the limit for a part: it isn't decoded, yet it is charged as a picture and with
  // its 601 bytes.
  EXPECT_FALSE(budget.decode(makePart("a", big)));
  EXPECT_EQ(budget.images, 1);
  EXPECT_EQ(budget.bytes, 601);
  EXPECT_TRUE(budget.decode(makePart("b", tiny)));
  EXPECT_FALSE(budget.decode(makePart("c", Bytes(500, 0))));  // would pass the granted bytes: not charged
  EXPECT_EQ(budget.images, 2);
  EXPECT_TRUE(budget.decode(makePart("d", tiny)));
  EXPECT_EQ(budget.images, 3);

  InlineImages::Budget counted{limits};
  // Set on the budget's own limits after it was made, so decode() has to read them at each call.
  counted.limits.maxImages = 1;
  EXPECT_TRUE(counted.decode(makePart("a", tiny)));
  EXPECT_FALSE(counted.decode(makePart("b", tiny)));
  EXPECT_EQ(counted.images, 1);
}

// A JPEG whose one scan is repeated: a decoder passes over every pixel once per scan.
Bytes jpegOfScans(int width, int height, int scans) {
  Bytes jpeg = picture(width, height, "jpeg");
  // Starts behind the file's opening marker and stops at the first start-of-scan marker.
  std::size_t sos = 2;
  while (sos + 1 < jpeg.size() && !(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  const std::size_t eoi = jpeg.size() - 2;
  EXPECT_TRUE(jpeg[eoi] == 0xFF && jpeg[eoi + 1] == 0xD9);
  // Everything from the scan's marker up to the closing one. It is copied out because a container
  // can't be given a range of itself to insert.
  const Bytes scan(jpeg.begin() + static_cast<std::ptrdiff_t>(sos), jpeg.begin() + static_cast<std::ptrdiff_t>(eoi));
  // Counts from 1 since the picture already has one scan, and inserts before the last two bytes so
  // that the closing marker stays last.
  for (int i = 1; i < scans; ++i) jpeg.insert(jpeg.end() - 2, scan.begin(), scan.end());
  return jpeg;
}

TEST(InlineImagesTests, CountsTheScansOfAJPEG) {
  struct Case {
    Bytes bytes;
    std::int64_t scans;
  };
  // An APP segment holding the bytes of a start-of-scan marker is not a scan.
  Bytes hidden = picture(8, 8, "jpeg");
  const Bytes app{0xFF, 0xE2, 0x00, 0x06, 0xFF, 0xDA, 0x00, 0x02};
  // A plain search for the marker's bytes would now find two scans. The expected 1 requires
  // segments to be stepped over by their length.
  hidden.insert(hidden.begin() + 2, app.begin(), app.end());
  const std::vector<Case> cases{
      {picture(8, 8, "jpeg"), 1},
      {jpegOfScans(8, 8, 40), 40},
      {hidden, 1},
      {picture(8, 8, "png"), 0},
      {Bytes{0xFF, 0xD8, 0xFF, 0xDA}, 0},  // cut short in its header
  };
  for (const auto& c : cases) EXPECT_EQ(InlineImages::jpegScans(c.bytes), c.scans);
}

TEST(InlineImagesTests, BudgetChargesPixelsAndScansBeforeDecoding) {
  InlineImages::Limits limits;
  // After the first picture 15,000 pixels and 90,000 of work are left. Twenty scans of 10,000
  // pixels would need 200,000, so the second is refused for its work alone.
  limits.maxPixels = 25'000;      // two and a half pictures of 100 × 100
  limits.maxPixelWork = 100'000;  // ten passes over one of them
  InlineImages::Budget budget{limits};
  EXPECT_TRUE(budget.decode(makePart("a", picture(100, 100))));
  // Over what is left of the work (though not of the pixels): not decoded, nothing but its
  // bytes charged, and the next one still shown.
  EXPECT_FALSE(budget.decode(makePart("b", jpegOfScans(100, 100, 20))));
  EXPECT_EQ(budget.pixels, 10'000);
  EXPECT_EQ(budget.work, 10'000);
  EXPECT_TRUE(budget.decode(makePart("c", picture(100, 100, "jpeg"))));
  EXPECT_EQ(budget.work, 20'000);
  // Two pictures have used 20,000 pixels and 5,000 are left, too few for 10,000 but enough for the
  // 2,500 of the next.
  EXPECT_FALSE(budget.decode(makePart("d", picture(100, 100))));  // over the pixels left
  EXPECT_TRUE(budget.decode(makePart("e", picture(50, 50))));
  EXPECT_EQ(budget.pixels, 22'500);
  // All five count as pictures, the two refused ones included, unlike a part turned away for its
  // bytes.
  EXPECT_EQ(budget.images, 5);

  // Alone, a picture is held to the same shares.
  EXPECT_FALSE(InlineImages::decode(picture(200, 200), limits));
  // Eleven scans of 10,000 pixels make 110,000, just over the 100,000 allowed, though the pixels
  // alone would fit.
  EXPECT_FALSE(InlineImages::decode(jpegOfScans(100, 100, 11), limits));
  EXPECT_TRUE(InlineImages::decode(picture(100, 100, "jpeg"), limits));
  // Pixels are counted once and work once per scan, which gives 10,000 and 110,000.
  EXPECT_EQ(InlineImages::cost(jpegOfScans(100, 100, 11), {"jpeg", 1, 100, 100}),
            (InlineImages::Cost{10'000, 110'000}));
}

}  // namespace
}  // namespace letterwise
