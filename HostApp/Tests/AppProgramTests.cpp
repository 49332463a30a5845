#include <gtest/gtest.h>

#include <QImage>
#include <utility>

#include "AppArguments.hpp"
#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// Runs the program to its end, with `extra` added to the environment.
test::ProgramRun run(std::vector<std::string> arguments, std::vector<std::string> extra = {}) {
  return test::runProgram(LW_APP_PROGRAM, std::move(arguments), std::move(extra));
}

// A new user's folders, in which another app opens .eml files: the environment that points
// the program at them.
std::vector<std::string> newUserOfAnotherMailApp(const test::TempDir& home) {
  home.write("data/applications/other.desktop",
             "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true %f\nMimeType=message/rfc822;\n");
  home.write("config/mimeapps.list", "[Default Applications]\nmessage/rfc822=other.desktop\n");
  home.folder("system");
  return {"XDG_CONFIG_HOME=" + (home.path() / "config").string(), "XDG_DATA_HOME=" + (home.path() / "data").string(),
          "XDG_DATA_DIRS=" + (home.path() / "system").string()};
}

TEST(AppProgramTests, ArgumentsAreReadInOrderAndBadOnesAreNamed) {
  using Result = std::variant<AppArguments, std::string>;
  const std::vector<std::pair<std::vector<std::string>, Result>> cases{
      {{}, AppArguments{}},
      {{"a.eml", "b"}, AppArguments{std::nullopt, {"a.eml", "b"}, std::nullopt}},
      {{"--screenshot", "w.png", "samples/"}, AppArguments{fs::path("w.png"), {"samples/"}, std::nullopt}},
      {{"--", "--screenshot"}, AppArguments{std::nullopt, {"--screenshot"}, std::nullopt}},
      {{"-"}, AppArguments{std::nullopt, {"-"}, std::nullopt}},
      {{"--screenshot"}, std::string("--screenshot needs a file name")},
      {{"--settings", "Mail Files", "a.eml"}, AppArguments{std::nullopt, {"a.eml"}, "Mail Files"}},
      {{"--settings", "--", "b.eml"}, AppArguments{std::nullopt, {"b.eml"}, ""}},
      {{"--settings"}, AppArguments{std::nullopt, {}, ""}},
      {{"--frobnicate", "a.eml"}, std::string("unknown option --frobnicate")},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(parseAppArguments(arguments), expected);
}

TEST(AppProgramTests, AnUnknownOptionGivesTheUsageAndStatusTwo) {
  auto finished = run({"--frobnicate"});
  EXPECT_EQ(finished.status, 2);
  EXPECT_NE(finished.standardError.find(appUsage), std::string::npos) << finished.standardError;
}

TEST(AppProgramTests, AScreenshotOfAnEmptyWindowIsWrittenAndNothingIsMadeInTheDataFolder) {
  test::TempDir dir;
  const fs::path picture = dir.path() / "w.png";
  test::TempDir config;
  test::TempDir data;
  auto finished = run({"--screenshot", picture.string()},
                      {"XDG_CONFIG_HOME=" + config.path().string(), "XDG_DATA_HOME=" + data.path().string()});
  ASSERT_EQ(finished.status, 0) << finished.standardError;
  QImage image(QString::fromStdString(picture.string()));
  ASSERT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 520);
  // The preview switch's shared folder is made by the first order left in it, not at launch.
  EXPECT_TRUE(fs::is_empty(data.path())) << "the launch made something in the data folder";
}

// A screenshot is a look at the window, not a use of the application: it grabs the mailbox
// window even where a first launch would offer the .eml settings, and it leaves Open Recent and
// that first-launch offer as they were.
TEST(AppProgramTests, AScreenshotTouchesNeitherOpenRecentNorTheFirstLaunchOffer) {
  test::TempDir home;
  const std::vector<std::string> environment = newUserOfAnotherMailApp(home);
  const fs::path bare = home.path() / "bare.png";
  auto finished = run({"--screenshot", bare.string()}, environment);
  ASSERT_EQ(finished.status, 0) << finished.standardError;
  EXPECT_EQ(QImage(QString::fromStdString(bare.string())).width(), 520) << "the mailbox window, not Settings";

  const fs::path opened = home.path() / "opened.png";
  finished =
      run({"--screenshot", opened.string(), (test::sourceDir() / "samples" / "welcome.eml").string()}, environment);
  ASSERT_EQ(finished.status, 0) << finished.standardError;
  const UserSettings settings("app.letterwise.mac", home.path() / "config" / "letterwise");
  EXPECT_FALSE(settings.userValue("RecentDocuments"));
  EXPECT_FALSE(settings.userValue(UserDefaultsEmlSettingsStore::promptKey));
}

TEST(AppProgramTests, AScreenshotWaitsForTheFirstMessageOfTheSamples) {
  test::TempDir dir;
  test::TempDir config;
  const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.path().string()};
  const fs::path samples = test::sourceDir() / "samples";
  struct Case {
    std::vector<std::string> paths;
    std::string picture;
  };
  // A folder lists its messages and shows the first; a path that cannot be opened still gets
  // its window, which says why.
  for (const Case& c : std::vector<Case>{{{samples.string()}, "samples.png"},
                                         {{(samples / "welcome.eml").string()}, "welcome.png"},
                                         {{(dir.path() / "missing.eml").string()}, "missing.png"}}) {
    const fs::path picture = dir.path() / c.picture;
    std::vector<std::string> arguments{"--screenshot", picture.string()};
    arguments.insert(arguments.end(), c.paths.begin(), c.paths.end());
    auto finished = run(arguments, environment);
    EXPECT_EQ(finished.status, 0) << c.picture << ": " << finished.standardError;
    EXPECT_FALSE(QImage(QString::fromStdString(picture.string())).isNull()) << c.picture;
  }
}

// As a new user tries it: another app opens .eml files, and the settings open at Mail Files.
TEST(AppProgramTests, TheSettingsWindowOpensAtTheNamedPaneAndIsTheOneGrabbed) {
  test::TempDir home;
  const std::vector<std::string> environment = newUserOfAnotherMailApp(home);
  for (const std::string pane : {"Mail Files", "Privacy & Security"}) {
    const fs::path picture = test::testOutputDir() / ("settings-" + pane.substr(0, pane.find(' ')) + ".png");
    auto finished = run({"--settings", pane, "--screenshot", picture.string()}, environment);
    ASSERT_EQ(finished.status, 0) << finished.standardError;
    QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << pane;
    EXPECT_EQ(image.width(), 600) << "the settings window, not the mailbox window";
  }
  const auto stored =
      UserSettings("app.letterwise.mac", home.path() / "config" / "letterwise").string("SettingsSelectedTab");
  EXPECT_EQ(stored, "Privacy & Security");
}

}  // namespace
}  // namespace letterwise
