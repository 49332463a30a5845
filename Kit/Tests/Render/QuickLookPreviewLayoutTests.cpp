/*
 * Checks the rectangles that QuickLookPreviewLayout::make derives from a view size, two visibility
 * flags and the wanted sizes of two controls. The bar takes the top 40 units and the separator the
 * next one, so everything below starts at 41. A strip 30 high follows when either flag is set.
 * Each test passes a whole Input and compares the returned rectangles, so the order of the fields
 * in the braces matters.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Render/QuickLookPreviewLayout.hpp"

namespace letterwise {
namespace {

using L = QuickLookPreviewLayout;

TEST(QuickLookPreviewLayoutTests, TheStripTakesItsRoomFromTheMessageOnly) {
  struct Case {
    const char* name;
    L::Input input;
    PreviewRect warnings, bodySwitch, message, detail;
  };
  // In "both", the switch starts at 720 - 12 - 150 = 558 and at 41 + (30 - 22) / 2 = 45, and the
  // message gets 540 - 71 = 469. In the last case the 150 wanted is cut to 100 - 2 * 12 = 76.
  const Case cases[] = {
      {"no strip",
       {720, 540, false, false, {}, {300, 24}},
       {0, 41, 720, 0},
       {720, 45, 0, 0},
       {0, 41, 720, 499},
       {0, 41, 720, 499}},
      {"warnings only",
       {720, 540, true, false, {}, {300, 24}},
       {0, 41, 720, 30},
       {720, 56, 0, 0},
       {0, 71, 720, 469},
       {0, 41, 720, 499}},
      // The switch sits 12 from the right edge, centred in the strip; the line ends where it begins.
      {"both",
       {720, 540, true, true, {150, 22}, {300, 24}},
       {0, 41, 558, 30},
       {558, 45, 150, 22},
       {0, 71, 720, 469},
       {0, 41, 720, 499}},
      {"switch wider than the view",
       {100, 540, false, true, {150, 22}, {60, 20}},
       {0, 41, 12, 30},
       {12, 45, 76, 22},
       {0, 71, 100, 469},
       {0, 41, 100, 499}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const L layout = L::make(c.input);
    EXPECT_EQ(layout.bar, (PreviewRect{0, 0, c.input.width, 40}));
    EXPECT_EQ(layout.separator, (PreviewRect{0, 40, c.input.width, 1}));
    EXPECT_EQ(layout.warnings, c.warnings);
    // A hidden switch has no promised rectangle, so the values in those rows are not compared.
    if (c.input.bodySwitchVisible) {
      EXPECT_EQ(layout.bodySwitch, c.bodySwitch);
    }
    EXPECT_EQ(layout.message, c.message);
    EXPECT_EQ(layout.detail, c.detail);
  }
}

// With a height of 30, the 30 - 41 left under the separator is negative; the heights must stop at
// 0 and not go below it.
TEST(QuickLookPreviewLayoutTests, AViewLowerThanTheBarKeepsTheBarAtTheTop) {
  const L layout = L::make({720, 30, true, true, {150, 22}, {300, 24}});
  EXPECT_EQ(layout.bar, (PreviewRect{0, 0, 720, 40}));
  EXPECT_EQ(layout.message.height, 0);
  EXPECT_EQ(layout.detail.height, 0);
  EXPECT_EQ(layout.warnings.height, 0);
}

TEST(QuickLookPreviewLayoutTests, TheSwitcherIsCentredInTheBarAndNeverCloserThan8ToItsEdge) {
  // Here (720 - 300) / 2 = 210 and (40 - 24) / 2 = 8. In the next line the halves go different
  // ways: 210.5 becomes 211 across, 8.5 becomes 8 down. A view 10 wide has less than the two
  // margins of 8, so the width ends at 0.
  EXPECT_EQ(L::make({720, 540, false, false, {}, {300, 24}}).switcher, (PreviewRect{210, 8, 300, 24}));
  EXPECT_EQ(L::make({721, 540, false, false, {}, {300, 23}}).switcher, (PreviewRect{211, 8, 300, 23}));
  EXPECT_EQ(L::make({100, 540, false, false, {}, {200, 20}}).switcher, (PreviewRect{8, 10, 84, 20}));
  EXPECT_EQ(L::make({10, 540, false, false, {}, {200, 20}}).switcher, (PreviewRect{8, 10, 0, 20}));

  // The room is 300 - 2 * 8 = 284; a switcher that fits it exactly is not small yet.
  EXPECT_FALSE(L::switcherIsSmall(300, 284));
  EXPECT_TRUE(L::switcherIsSmall(300, 284.5));
}

}  // namespace
}  // namespace letterwise
