/*
 * Holds every flag kind to one of two warning styles, then checks the icon and the colour tokens
 * of each style.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Inspector/WarningStyle.hpp"

namespace letterwise {
namespace {

TEST(WarningStyleTests, OnlyWhatRunsCodeIsRed) {
  // Walks all kinds, so a newly added one must be styled suspicious unless it is also named here.
  for (auto kind : allCases<Flag::Kind>()) {
    const bool runsCode = kind == Flag::Kind::attachmentExecutable || kind == Flag::Kind::attachmentMacros ||
                          kind == Flag::Kind::archiveContainsExecutable;
    EXPECT_EQ(Warning::style(kind), runsCode ? WarningStyle::runsCode : WarningStyle::suspicious) << toString(kind);
  }
  // U+FE0E asks for the plain text form of the sign instead of the emoji.
  EXPECT_EQ(Warning::icon(WarningStyle::runsCode), "\u26A0\uFE0E");
  EXPECT_EQ(Warning::icon(WarningStyle::suspicious), "\u2691");
  EXPECT_EQ(Warning::color(WarningStyle::runsCode).token, ColorToken::runsCode);
  EXPECT_EQ(Warning::tint(WarningStyle::runsCode).token, ColorToken::runsCodeTint);
  EXPECT_EQ(Warning::color(WarningStyle::suspicious).token, ColorToken::suspicious);
  EXPECT_EQ(Warning::tint(WarningStyle::suspicious).token, ColorToken::suspiciousTint);
}

}  // namespace
}  // namespace letterwise
