/*
 * Checks the help commands through the real dialogs, settings and built guides, on an offscreen Qt
 * application. Settings live in a temporary folder and managed values in a map, so a test controls
 * both sources of a setting. The guide and About tests instead read what the build produced, and
 * so need a finished build.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <map>

#include <QPlainTextEdit>

#include "AppHelp.hpp"
#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/About/AppIcon.hpp"
#include "LetterwiseKit/Help/HelpLinks.hpp"
#include "Support/OffscreenApplication.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"

namespace letterwise {
namespace {

// Stands in for the administrator's settings. A test fills the map, even after AppHelp was given
// the object, and a key that is absent counts as not managed.
struct FixedManaged : ManagedPreferenceReader {
  std::map<std::string, boost::json::value, std::less<>> values;
  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view) const override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

TEST(AppHelpTests, UpdateChecksAreOffUnlessTheUserOrTheAdministratorTurnsThemOn) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir dir;
  auto managed = std::make_shared<FixedManaged>();
  UserSettings defaults = AppHelp::withRegisteredDefaults(UserSettings("app.letterwise.mac", dir.path()));
  // The function gives the parent for dialogs; null leaves them without one.
  AppHelp help(defaults, managed, [] { return nullptr; });
  EXPECT_EQ(help.updatePolicy(), UpdatePolicy(true, false, std::nullopt));
  EXPECT_FALSE(help.offersCheckNow());
  // The two moments at which the application tells its help about a launch and an opened file;
  // neither may bring up a question here.
  help.launched();
  help.fileOpened();
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_FALSE(qobject_cast<QDialog*>(widget) && widget->isVisible()) << "no question while the checks are off";
  // Registered defaults answer reads without being stored, so the user's own value must still be
  // absent.
  EXPECT_EQ(defaults.userValue("DisableUpdateChecks"), std::nullopt) << "the default is never written";

  // The key disables, so false is what turns the checks on. AppHelp already exists at this point,
  // which shows that it reads the setting at each call.
  defaults.set("DisableUpdateChecks", false);
  EXPECT_TRUE(help.offersCheckNow());
  // The managed value now contradicts the user's false and has to win.
  managed->values["DisableUpdateChecks"] = true;
  EXPECT_EQ(help.updatePolicy(), UpdatePolicy(true, true, std::nullopt));
}

TEST(AppHelpTests, TheUninstallAlertNamesTheScriptAfterItsTextOrSaysThereIsNone) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir dir;
  AppHelp help(UserSettings("app.letterwise.mac", dir.path()), std::make_shared<FixedManaged>(),
               [] { return nullptr; });
  // A path passed in takes the place of the search for a script, so the test needs no installed
  // one.
  QDialog* dialog = help.uninstall("/opt/lw/share/letterwise/uninstall.sh");
  auto* body = dialog->findChild<QLabel*>(QStringLiteral("body"));
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->text().startsWith("To uninstall Letterwise, run its uninstall script"));
  // The path stands alone after a blank line, at the very end of the text.
  EXPECT_TRUE(body->text().endsWith(":\n\n/opt/lw/share/letterwise/uninstall.sh"));
  auto buttons = dialog->findChildren<QPushButton*>();
  // The order matters as well as the number, since the buttons are taken by index.
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(buttons[0]->text(), "Show in File Manager");
  EXPECT_EQ(buttons[1]->text(), "Close");
  buttons[1]->click();

  // The tests run in the build tree, which has no script to name.
  dialog = help.uninstall();
  body = dialog->findChild<QLabel*>(QStringLiteral("body"));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->text().toStdString(), UninstallGuidance::noScriptText);
  buttons = dialog->findChildren<QPushButton*>();
  // Without a script there is nothing to show in a file manager, so only Close is left.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), "Close");
  buttons[0]->click();
}

// The build run in place opens the guides it wrote from the repository's Markdown.
TEST(AppHelpTests, TheBuildsGuidesAreThePagesHelpOpens) {
  const std::pair<std::string_view, std::string> guides[] = {
      {HelpLinks::userGuidePage, "<title>Letterwise on Linux: a short guide</title>"},
      {HelpLinks::adminGuidePage, "<title>Letterwise on Linux: for administrators</title>"},
  };
  for (const auto& [page, title] : guides) {
    std::vector<std::string> opened;
    // The opener is replaced by one that records the address, so no browser starts; the last
    // function receives the sentence for a failure, and any call to it fails the test.
    HelpLinks::openGuide(
        page, InstallLayout::running(), [&](const std::string& address) { opened.push_back(address); },
        [](const std::string& sentence) { ADD_FAILURE() << sentence; });
    const auto path = HelpLinks::guidePath(page, InstallLayout::running());
    ASSERT_TRUE(path);
    // Comparing the whole list also proves that the guide was opened exactly once.
    EXPECT_EQ(opened, std::vector<std::string>{HelpLinks::fileURL(*path)});
    const std::string text = test::fileText(*path);
    EXPECT_NE(text.find(title), std::string::npos) << *path;
    EXPECT_NE(text.find("<table>"), std::string::npos) << "the tables are drawn as tables";
  }
  // The administrator's guide must name the folder for managed settings.
  EXPECT_NE(test::fileText(*HelpLinks::guidePath(HelpLinks::adminGuidePage, InstallLayout::running()))
                .find("/etc/letterwise/managed/"),
            std::string::npos);
}

// As a person sees them: the program's own folder gives About its icon and name and the
// acknowledgements window the notices.
TEST(AppHelpTests, TheProgramsFolderGivesAboutItsIconAndTheWindowItsNotices) {
  test::ensureOffscreenApplication<QApplication>();
  const auto bundle = ProgramBundle::at(std::filesystem::path(LW_APP_PROGRAM).parent_path());
  // Set before the options are read, as the icon expected below comes from this bundle.
  AppIcon::setBundle(bundle);
  const auto options = AboutPanel::options();
  ASSERT_TRUE(options.applicationIcon);
  EXPECT_EQ(options.name, "Letterwise");
  std::unique_ptr<QDialog> about(AboutPanel::makeDialog(options));
  about->adjustSize();
  // The pictures are saved for a person to look at; nothing compares them.
  about->grab().save(QString::fromStdString((test::testOutputDir() / "letterwise-app-about.png").string()));

  AcknowledgementsWindowController acknowledgements(bundle);
  EXPECT_EQ(acknowledgements.window()->size(), QSize(640, 560));
  // The opening heading shows that the notices file was found and loaded as plain text.
  EXPECT_TRUE(acknowledgements.textView()->toPlainText().startsWith("# Third-party notices\n"));
  acknowledgements.show();
  acknowledgements.window()->grab().save(
      QString::fromStdString((test::testOutputDir() / "letterwise-app-acknowledgements.png").string()));
}

}  // namespace
}  // namespace letterwise
