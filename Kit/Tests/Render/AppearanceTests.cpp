/*
 * Compares the colour table with fixed values for light and dark and checks that the warning
 * styles lead to the warning tokens.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Inspector/WarningStyle.hpp"
#include "LetterwiseKit/Render/Appearance.hpp"

namespace letterwise {
namespace {

TEST(AppearanceTests, WarningColoursTakeTheirOwnValuesInEachAppearance) {
  struct Case {
    ColorToken token;
    Rgba light;
    Rgba dark;
  };
  // A tint repeats the red, green and blue of its colour and differs in alpha alone: 0.1 in light,
  // 0.12 in dark. The values are compared for equality, so a retouched colour has to be changed
  // here as well.
  const Case cases[] = {
      {ColorToken::runsCode, {0.7, 0.11, 0.11, 1}, {1, 0.55, 0.5, 1}},
      {ColorToken::suspicious, {0.62, 0.3, 0, 1}, {1, 0.7, 0.25, 1}},
      {ColorToken::runsCodeTint, {0.7, 0.11, 0.11, 0.1}, {1, 0.55, 0.5, 0.12}},
      {ColorToken::suspiciousTint, {0.62, 0.3, 0, 0.1}, {1, 0.7, 0.25, 0.12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.token));
    EXPECT_EQ(rgba(c.token, Appearance::light), c.light);
    EXPECT_EQ(rgba(c.token, Appearance::dark), c.dark);
    EXPECT_TRUE(isWarningColor(c.token));
  }
  // The styles hand out these tokens.
  EXPECT_EQ(Warning::color(WarningStyle::runsCode).token, ColorToken::runsCode);
  EXPECT_EQ(Warning::tint(WarningStyle::suspicious).token, ColorToken::suspiciousTint);
  EXPECT_EQ(Warning::style(Flag::Kind::attachmentDiskImage), WarningStyle::suspicious);
}

TEST(AppearanceTests, EveryTokenHasAValueInBothAppearances) {
  // A token added to allCases is covered without an edit here; alpha 0 would draw nothing.
  for (ColorToken token : allCases<ColorToken>()) {
    SCOPED_TRACE(toString(token));
    EXPECT_GT(rgba(token, Appearance::light).alpha, 0);
    EXPECT_GT(rgba(token, Appearance::dark).alpha, 0);
  }
  EXPECT_FALSE(isWarningColor(ColorToken::label));
  EXPECT_NE(rgba(ColorToken::label, Appearance::light), rgba(ColorToken::label, Appearance::dark));
}

}  // namespace
}  // namespace letterwise
