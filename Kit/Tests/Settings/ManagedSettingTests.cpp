/*
 * Checks when an administrator's forced value locks a setting, and the geometry used to point at a
 * control. A FixedManaged reader holds forced values by domain and key, and isManaged looks up the
 * setting's own pair and applies that setting's rule to the value. The geometry tests are plain
 * arithmetic on rectangles, with y growing downwards.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <map>

#include "LetterwiseKit/Settings/ManagedSetting.hpp"
#include "LetterwiseKit/Settings/SettingsControl.hpp"
#include "LetterwiseKit/Settings/SettingsGeometry.hpp"
#include "Support/FixedManaged.hpp"

namespace letterwise {
namespace {

using test::FixedManaged;

TEST(ManagedSettingTests, EachSettingIsReadUnderItsKeyInItsDomain) {
  using M = ManagedSetting;
  const auto cases = allCases<M>();
  // Stops here if the number of settings changes, since the loop below indexes the expected list
  // by position.
  ASSERT_EQ(cases.size(), 6u);
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"OpenFilesIn", "app.letterwise.mac"},         {"OpenFolderIncludesSubfolders", "app.letterwise.mac"},
      {"DeniedExtensions", "com.apple.NSExtension"}, {"HideQuickLookSwitch", "app.letterwise.mac"},
      {"DisableLinkOpening", "app.letterwise.mac"},  {"DefaultBodyView", "app.letterwise.mac"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(key(cases[i]), expected[i].first);
    EXPECT_EQ(domain(cases[i]), expected[i].second);
  }
  EXPECT_EQ(toString(SettingsControl::doubleClick), "doubleClick");
}

TEST(ManagedSettingTests, ForcedValuesLockByEachSettingsRule) {
  using M = ManagedSetting;
  const boost::json::value mailExtension = boost::json::array{"x", "com.apple.mail.MailQuickLookExtension"};
  struct Case {
    M setting;
    std::optional<boost::json::value> forced;
    bool managed;
  };
  // The rules differ by setting. Hiding the switch takes a real true, so 1 is not enough.
  // Disabling links also accepts a nonzero number, but not text. The denial needs a list made up
  // of strings that names the extension: one number in the list voids it. The remaining settings
  // lock on whatever value is present, even false, 0 or an unknown word.
  const Case cases[] = {
      {M::quickLookSwitchHidden, std::nullopt, false},
      {M::quickLookSwitchHidden, "true", false},
      {M::quickLookSwitchHidden, 1, false},
      {M::quickLookSwitchHidden, false, false},
      {M::quickLookSwitchHidden, true, true},
      {M::linkOpeningDisabled, 1, true},
      {M::linkOpeningDisabled, 0, false},
      {M::linkOpeningDisabled, true, true},
      {M::linkOpeningDisabled, "true", false},
      {M::mailPreviewDenied, boost::json::array{"x"}, false},
      {M::mailPreviewDenied, "com.apple.mail.MailQuickLookExtension", false},
      {M::mailPreviewDenied, mailExtension, true},
      {M::mailPreviewDenied, boost::json::array{1, "com.apple.mail.MailQuickLookExtension"}, false},
      {M::openFilesIn, "bogus", true},
      {M::openFilesIn, false, true},
      {M::openFilesIn, std::nullopt, false},
      {M::includeSubfolders, 0, true},
      {M::defaultBodyView, "plain", true},
  };
  for (const auto& c : cases) {
    FixedManaged reader;
    if (c.forced) reader.values[{std::string(domain(c.setting)), std::string(key(c.setting))}] = *c.forced;
    EXPECT_EQ(isManaged(c.setting, reader), c.managed)
        << toString(c.setting) << " " << (c.forced ? boost::json::serialize(*c.forced) : "none");
  }
}

TEST(ManagedSettingTests, AValueForcedInAnotherDomainLocksNothing) {
  FixedManaged reader;
  // Each name is stored under the other's domain, so a lookup that ignored the domain would find
  // both.
  reader.values[{"com.apple.NSExtension", "OpenFilesIn"}] = "tabs";
  reader.values[{"app.letterwise.mac", "DeniedExtensions"}] =
      boost::json::array{"com.apple.mail.MailQuickLookExtension"};
  EXPECT_FALSE(isManaged(ManagedSetting::openFilesIn, reader));
  EXPECT_FALSE(isManaged(ManagedSetting::mailPreviewDenied, reader));
}

TEST(SettingsGeometryTests, TheRingGrowsTheControlByFour) {
  EXPECT_EQ(highlightRingRect({10, 20, 100, 24}), (SettingsRect{6, 16, 108, 32}));
}

TEST(SettingsGeometryTests, APopoverStandsAboveItsAnchorAndStaysOnTheScreen) {
  const SettingsRect screen{0, 0, 1000, 800};
  struct Case {
    const char* name;
    SettingsRect anchor;
    SettingsRect screen;
    SettingsPoint origin;
  };
  const Case cases[] = {
      {"centred above", {400, 400, 100, 20}, screen, {450 - 166, 400 - popoverGap - 120}},
      {"no room above", {400, 50, 100, 20}, screen, {450 - 166, 70 + popoverGap}},
      {"kept from the left edge", {0, 400, 40, 20}, screen, {0, 400 - popoverGap - 120}},
      {"kept from the right edge", {980, 400, 20, 20}, screen, {1000 - 332, 400 - popoverGap - 120}},
      {"no screen", {0, 50, 40, 20}, {}, {20 - 166, 50 - popoverGap - 120}},
  };
  for (const auto& c : cases) EXPECT_EQ(popoverOrigin(c.anchor, 332, 120, c.screen), c.origin) << c.name;
}

}  // namespace
}  // namespace letterwise
