/*
 * Resolves pictures by content ID against parts built in memory and checks the drawn size, the
 * placeholder texts and what is charged to the budgets. attributed() gives either one character
 * carrying a Picture or a placeholder sentence, and pictureOf() tells the two apart. A resolver
 * keeps state between calls: pictures already looked up, the budget spent and the count of
 * unresolved runs, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/InlineImageResolver.hpp"

namespace letterwise {
namespace {

using Image = HTMLReducer::Run::InlineImage;
using Size = InlineImageResolver::Size;

// Builds a part that holds a real PNG of one colour. Its size is taken from the encoded content,
// since a test compares the bytes charged to the budget with it.
InlineImages::Part pngPart(std::string contentId, int width, int height, std::string filename = "pic.png") {
  InlineImages::Part part;
  part.filename = std::move(filename);
  part.declaredType = "image/png";
  part.inline_ = true;
  part.contentId = std::move(contentId);
  part.content = *ImageCodec::encodePNG(Bitmap::filled(width, height, 0xff3366cc));
  part.size = static_cast<std::int64_t>(part.content.size());
  return part;
}

// 560 is the column width in these tests; maxPixels is the resolver's own ceiling on decoded
// pixels, apart from the one inside limits.
InlineImageResolver resolver(const std::vector<InlineImages::Part>& parts,
                             InlineImages::Limits limits = InlineImages::Limits::standard,
                             std::int64_t maxPixels = 64'000'000) {
  return InlineImageResolver(parts, limits, 560, std::nullopt, maxPixels);
}

const Picture* pictureOf(const StyledText& text) {
  return text.length() == 1 ? text.get<Picture>(TextKey::picture, 0) : nullptr;
}

TEST(InlineImageResolverTests, FitsDeclaredAndDecodedSizesToTheColumn) {
  struct Case {
    double w, h;
    std::optional<double> declaredW, declaredH;
    std::optional<double> maxHeight;
    Size expected;
  };
  // 2000x1000 is scaled by 0.28 to fit 560. One declared side brings the other along in
  // proportion; both together override the proportions. A tall picture is stopped by height: 5000
  // to 2240 is a factor of 0.448, and with a limit of 1000 it is 0.2. Declared zeros end at 1x1,
  // and a small picture is not enlarged.
  const Case cases[] = {
      {2000, 1000, {}, {}, {}, {560, 280}},  {400, 300, 100, {}, {}, {100, 75}},  {400, 300, {}, 150, {}, {200, 150}},
      {400, 300, 50, 60, {}, {50, 60}},      {100, 5000, {}, {}, {}, {45, 2240}},  // 44.8 rounds to 45
      {100, 5000, {}, {}, 1000, {20, 1000}}, {10, 10, 0, 0, {}, {1, 1}},          {3, 3, {}, {}, {}, {3, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InlineImageResolver::fitted(c.w, c.h, c.declaredW, c.declaredH, 560, c.maxHeight), c.expected)
        << c.w << "x" << c.h;
  }
}

TEST(InlineImageResolverTests, ShowsAPictureOfTheMessageAtItsFittedSize) {
  auto parts = std::vector{pngPart("<wide@x>", 2000, 1000)};
  auto images = resolver(parts);
  StyledText text = images.attributed({"wide@x", std::nullopt, std::nullopt, "A chart"}, 13);
  const Picture* picture = pictureOf(text);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 560);
  EXPECT_EQ(picture->height, 280);
  // The bitmap keeps its source pixels; fitting sets the drawn size and no more.
  EXPECT_EQ(picture->bitmap.width(), 2000);
  EXPECT_EQ(*text.get<std::string>(TextKey::toolTip, 0), "A chart");
  EXPECT_EQ(images.unresolved(), 0);
}

TEST(InlineImageResolverTests, DecodesEachContentIdOnce) {
  auto parts = std::vector{pngPart("<logo>", 8, 8)};
  auto images = resolver(parts);
  // Angle brackets and letter case do not matter, so the three lookups share one decode and one
  // charge.
  for (const char* name : {"<LOGO>", "logo", "logo"}) {
    EXPECT_NE(pictureOf(images.attributed({name, std::nullopt, std::nullopt, ""}, 13)), nullptr) << name;
  }
  EXPECT_EQ(images.budget().images, 1);
  EXPECT_EQ(images.budget().bytes, parts[0].size);
  EXPECT_EQ(images.unresolved(), 0);
}

TEST(InlineImageResolverTests, PlaceholdersSayWhyAndAreCountedPerRun) {
  InlineImages::Part notAPicture;
  notAPicture.filename = "notes\u202Etxt.exe";
  notAPicture.contentId = "doc";
  notAPicture.content = {'h', 'e', 'l', 'l', 'o'};
  auto parts = std::vector{notAPicture};
  auto images = resolver(parts);

  struct Case {
    Image image;
    std::string expected;
  };
  // The alt text names the picture if there is one, otherwise the part's filename does, with its
  // direction mark written out. An unknown or empty ID finds no part and so has no filename to
  // show.
  const Case cases[] = {
      {{"missing", std::nullopt, std::nullopt, ""}, "[image \u2014 not in the message]"},
      {{"", std::nullopt, std::nullopt, ""}, "[image \u2014 not in the message]"},
      {{"missing", std::nullopt, std::nullopt, "Logo"}, "[image: Logo \u2014 not in the message]"},
      {{"doc", std::nullopt, std::nullopt, ""}, "[image: notes\u27E8U+202E\u27E9txt.exe \u2014 could not be shown]"},
      {{"<DOC>", std::nullopt, std::nullopt, "Scan"}, "[image: Scan \u2014 could not be shown]"},
  };
  for (const auto& c : cases) {
    StyledText text = images.attributed(c.image, 11);
    EXPECT_EQ(text.plainText(), c.expected);
    EXPECT_EQ(*text.get<Font>(TextKey::font, 0), Font::system(11));
    EXPECT_EQ(*text.get<Color>(TextKey::foregroundColor, 0), Color{ColorToken::secondaryLabel});
  }
  // Repeats count again: one for each of the five runs, even though the last two name the same
  // part.
  EXPECT_EQ(images.unresolved(), 5);
  EXPECT_EQ(images.budget().images, 1);  // the part that is no picture was tried once
}

TEST(InlineImageResolverTests, BudgetsRefuseFurtherPictures) {
  std::vector<InlineImages::Part> parts;
  for (int i = 0; i < 4; ++i) parts.push_back(pngPart("p" + std::to_string(i), 100, 100, "p.png"));

  InlineImages::Limits limits;
  limits.maxImages = 2;
  auto byCount = resolver(parts, limits);
  // 10,000 pixels each; room for two and a half.
  auto byPixels = resolver(parts, InlineImages::Limits::standard, 25'000);
  for (auto* images : {&byCount, &byPixels}) {
    for (int i = 0; i < 4; ++i) {
      StyledText text = images->attributed({"p" + std::to_string(i), std::nullopt, std::nullopt, ""}, 13);
      if (i < 2) {
        EXPECT_NE(pictureOf(text), nullptr) << i;
      } else {
        EXPECT_EQ(text.plainText(), "[image: p.png \u2014 could not be shown]") << i;
      }
    }
    EXPECT_EQ(images->unresolved(), 2);
  }
  // Two pictures make 20,000 and the third would reach 30,000. That third one was still charged as
  // an image before being refused; the fourth was not.
  EXPECT_EQ(byPixels.decodedPixels(), 20'000);
  // Once the pixels are spent nothing more is decoded or charged.
  EXPECT_EQ(byPixels.budget().images, 3);
}

TEST(InlineImageResolverTests, APictureOverItsShareOfTheWorkIsRefusedAndTheOthersShow) {
  std::vector<InlineImages::Part> parts{pngPart("small", 100, 100), pngPart("large", 300, 300),
                                        pngPart("after", 100, 100)};
  InlineImages::Limits limits;
  limits.maxPixels = 50'000;  // the large one's 90,000 source pixels are more than the message's share
  auto images = resolver(parts, limits);
  EXPECT_NE(pictureOf(images.attributed({"small", std::nullopt, std::nullopt, ""}, 13)), nullptr);
  EXPECT_EQ(images.attributed({"large", std::nullopt, std::nullopt, ""}, 13).plainText(),
            "[image: pic.png \u2014 could not be shown]");
  EXPECT_NE(pictureOf(images.attributed({"after", std::nullopt, std::nullopt, ""}, 13)), nullptr);
  // 10,000 for each of the two small pictures. The refused one costs no pixels, which is why the
  // picture after it still fits.
  EXPECT_EQ(images.budget().pixels, 20'000);
}

}  // namespace
}  // namespace letterwise
