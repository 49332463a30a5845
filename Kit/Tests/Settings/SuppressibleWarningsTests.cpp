/*
 * Checks that suppressed warnings live in the user settings: suppressing stores true under a
 * prefix plus the warning's own word, and resetting takes the key away again. The steps run in
 * sequence on one settings object, so each starts from what the last one left.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Settings/SuppressibleWarnings.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

TEST(SuppressibleWarningsTests, SuppressingAndResettingGoThroughTheUsersSettings) {
  test::TempDir dir;
  // Declared after dir and so destroyed before it, which keeps the directory in place while the
  // settings are in use.
  UserSettings defaults("app.letterwise.mac", dir.path());
  SuppressibleWarnings warnings(defaults);
  const auto warning = SuppressibleWarning::macOSConfirmsHandlerChange;
  EXPECT_FALSE(warnings.anySuppressed()) << "a fresh user has nothing suppressed";
  EXPECT_FALSE(warnings.isSuppressed(warning));

  warnings.suppress(warning);
  EXPECT_TRUE(warnings.isSuppressed(warning));
  EXPECT_TRUE(warnings.anySuppressed());
  EXPECT_EQ(defaults.value("WarningSuppressed.macOSConfirmsHandlerChange"), boost::json::value(true));

  warnings.resetAll();
  EXPECT_EQ(defaults.userValue("WarningSuppressed.macOSConfirmsHandlerChange"), std::nullopt) << "removed, not false";
  EXPECT_FALSE(warnings.anySuppressed());

  defaults.set("WarningSuppressed.macOSConfirmsHandlerChange", "yes");
  EXPECT_FALSE(warnings.isSuppressed(warning)) << "only a Boolean suppresses";
  EXPECT_EQ(fromString<SuppressibleWarning>("macOSConfirmsHandlerChange"), warning);
  EXPECT_EQ(fromString<SuppressibleWarning>("other"), std::nullopt);
}

}  // namespace
}  // namespace letterwise
