/*
 * Checks how the privacy pane shows the network, update, link and image settings, and what a click
 * on the update box does. Values come from the user's own store or from a fake source of forced
 * ones, and the difference decides whether a lock appears. A recording updater stands in for the
 * real one, so a test can see what it was told and in what order.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Settings/PrivacySettingsPane.hpp"
#include "Support/TempDir.hpp"
#include "Support/FixedManaged.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

struct RecordingUpdater : UpdateControlling {
  // One entry is added for each notice, in order, so a test sees a repeated notice as well as a
  // wrong value.
  std::vector<bool> changes;
  void automaticChecksChanged(bool automatic) override { changes.push_back(automatic); }
};

class PrivacyPaneTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }

  UserSettings defaults() const { return UserSettings("app.letterwise.mac", folder.path()); }
  std::unique_ptr<PrivacySettingsPane> make() {
    auto pane = std::make_unique<PrivacySettingsPane>(managed, defaults(), updater);
    pane->widget();
    return pane;
  }

  test::TempDir folder;
  std::shared_ptr<test::FixedManaged> managed = std::make_shared<test::FixedManaged>();
  std::shared_ptr<RecordingUpdater> updater = std::make_shared<RecordingUpdater>();
};

TEST_F(PrivacyPaneTests, TheUsersOwnRefusalMeansNoNetworkWithoutALock) {
  // This is stored as the user's own value and not forced. It unticks and disables the box just
  // the same, but without a lock, because no organization is behind it.
  defaults().set("DisableUpdateChecks", true);
  auto pane = make();
  EXPECT_EQ(pane->title(), "Privacy & Security");
  EXPECT_EQ(pane->network()->text(), "No network access");
  EXPECT_FALSE(pane->automaticChecks()->isChecked());
  EXPECT_FALSE(pane->automaticChecks()->isEnabled());
  EXPECT_TRUE(pane->updatesLock()->isHidden());
  // No daily check runs on Linux: the help says what brings new versions instead.
  EXPECT_EQ(pane->updatesHelp()->text(), "Your distribution’s package manager keeps Letterwise up to date.");
  EXPECT_EQ(pane->links()->text(), "Ask before opening");
  EXPECT_EQ(pane->links()->tone(), StatusView::Tone::good);
  EXPECT_TRUE(pane->linksLock()->isHidden());
  EXPECT_EQ(pane->images()->text(), "Never loaded");
}

TEST_F(PrivacyPaneTests, WhatTheOrganizationForcesShowsItsLock) {
  managed->force("app.letterwise.mac", "DisableUpdateChecks", true);
  // The value is forced as the number 1, not as a boolean, and must still turn link opening off.
  managed->force("app.letterwise.mac", "DisableLinkOpening", 1);
  auto pane = make();
  EXPECT_FALSE(pane->updatesLock()->isHidden());
  EXPECT_EQ(pane->updatesHelp()->text(), "Your organization keeps Letterwise up to date.");
  EXPECT_EQ(pane->links()->text(), "Opening turned off");
  EXPECT_EQ(pane->links()->tone(), StatusView::Tone::off);
  EXPECT_FALSE(pane->linksLock()->isHidden());
  EXPECT_EQ(pane->linksHelp()->text(), "You can still copy a link’s address.");
}

TEST_F(PrivacyPaneTests, ToggleStoresTheAnswerAndTellsTheUpdaterWhileItIsThere) {
  auto pane = make();
  EXPECT_TRUE(pane->automaticChecks()->isEnabled());
  EXPECT_FALSE(pane->automaticChecks()->isChecked()) << "not answered yet";
  EXPECT_NE(pane->network()->text(), "No network access");
  // click() acts as the user would: it flips the box and sends its signals, so the pane's own
  // connection is tested along with its handler.
  pane->automaticChecks()->click();
  EXPECT_EQ(defaults().value("UpdateChecksAutomatically"), boost::json::value(true));
  // The list holds exactly one entry, so a second notice for the same click would fail here.
  EXPECT_EQ(updater->changes, std::vector<bool>{true});

  // The fixture lets go of its updater. The next click must still store the answer and untick the
  // box, so saving cannot depend on an updater being there.
  updater.reset();
  pane->automaticChecks()->click();
  EXPECT_EQ(defaults().value("UpdateChecksAutomatically"), boost::json::value(false));
  EXPECT_FALSE(pane->automaticChecks()->isChecked());
}

}  // namespace
}  // namespace letterwise
