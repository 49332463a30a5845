/*
 * Checks how help pages, support details and the uninstall script are found from an InstallLayout,
 * and what the user is told when something is missing. The functions take the layout as an
 * argument, so a temporary directory can play the install prefix. Opening, telling, copying and
 * showing are passed in as callbacks, which the tests replace with recorders. A few expectations
 * ask about the running process instead and depend on where the test binary runs.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Help/HelpLinks.hpp"
#include "LetterwiseKit/Help/UninstallGuidance.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using HelpLinks::SupportPrompt;
using Choice = SupportPrompt::Choice;

TEST(HelpLinksTests, TheGuidesOpenFromWhereTheInstallKeepsThemOrSayTheyAreMissing) {
  test::TempDir dir;
  // The space in the prefix is deliberate: the file address must encode it, while the path in the
  // message for the user must keep it.
  const InstallLayout installed{InstallLayout::Kind::installed, dir.path() / "letterwise prefix"};
  // Just the user guide is written, so the admin guide below is the missing one.
  const auto user = dir.write("letterwise prefix/share/doc/letterwise/user-guide.html", "<html>");
  std::vector<std::string> opened, told;
  auto open = [&](const std::string& address) { opened.push_back(address); };
  auto tell = [&](const std::string& sentence) { told.push_back(sentence); };

  HelpLinks::openGuide(HelpLinks::userGuidePage, installed, open, tell);
  // The temporary directory's path goes into the expected address as it is, so this holds as long
  // as that path needs no encoding itself.
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + (dir.path() / "letterwise%20prefix").string() +
                                             "/share/doc/letterwise/user-guide.html"});
  EXPECT_TRUE(told.empty());

  // Cleared so that the next check proves the missing guide opened nothing, not even a dead
  // address.
  opened.clear();
  HelpLinks::openGuide(HelpLinks::adminGuidePage, installed, open, tell);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(told, std::vector<std::string>{
                      "The guide is missing from this copy of Letterwise (" +
                      (dir.path() / "letterwise prefix/share/doc/letterwise/admin-guide.html").string() + ")."});
  EXPECT_EQ(HelpLinks::guidePath(HelpLinks::userGuidePage, installed), user);
  EXPECT_EQ(HelpLinks::guidePath(HelpLinks::userGuidePage, std::nullopt), std::nullopt);
  EXPECT_EQ(HelpLinks::guidePath(HelpLinks::userGuidePage, InstallLayout{InstallLayout::Kind::buildTree, dir.path()}),
            std::nullopt)
      << "a build tree keeps them in doc/";
  // "#", "?" and "%" have a meaning of their own in a URL, and left bare they would cut the path
  // short or start an escape. "ü" is encoded as its two UTF-8 bytes.
  EXPECT_EQ(HelpLinks::fileURL("/a b/\u00fc#?%.html"), "file:///a%20b/%C3%BC%23%3F%25.html");
}

TEST(HelpLinksTests, SupportGivesTheDetailsToCopyAndNoAddress) {
  const HelpLinks::SupportFacts installed{"1.0", InstallLayout{InstallLayout::Kind::installed, "/usr/local"},
                                          "Debian GNU/Linux 12 (bookworm)", "/home/ann/.config/letterwise"};
  const auto prompt = HelpLinks::supportPrompt(installed);
  EXPECT_EQ(prompt.title, "Contact Support");
  EXPECT_EQ(prompt.body,
            "Letterwise is supported by whoever provided it to you, such as your organization’s IT team or the "
            "distribution you installed it from. Copy these details into your message to them:");
  EXPECT_EQ(prompt.details,
            "Letterwise 1.0\nInstalled in /usr/local\nSystem: Debian GNU/Linux 12 (bookworm)\n"
            "Settings: /home/ann/.config/letterwise\nLog: journalctl -t app.letterwise.mac\n");
  EXPECT_EQ(prompt.buttons,
            (std::vector<SupportPrompt::Button>{{"Copy Details", Choice::copy}, {"Close", Choice::cancel}}));
  EXPECT_EQ(prompt.details.find('@'), std::string::npos) << "no address that leads nowhere";

  // One set of facts is altered step by step: first a build tree, then no layout and no version,
  // for which the details say so instead of leaving a gap.
  auto built = installed;
  built.layout = InstallLayout{InstallLayout::Kind::buildTree, "/src/build/dev"};
  EXPECT_NE(HelpLinks::supportDetails(built).find("\nRun from its build folder /src/build/dev\n"), std::string::npos);
  built.layout.reset();
  built.version.clear();
  EXPECT_TRUE(HelpLinks::supportDetails(built).starts_with("Letterwise (version unknown)\nNot installed"));

  // The fake dialog calls done() before it returns, so both vectors are complete when
  // contactSupport comes back. Copying must hand over exactly the details shown, and closing must
  // leave the clipboard alone.
  for (auto answer : {Choice::copy, Choice::cancel}) {
    std::vector<std::string> copied;
    std::vector<SupportPrompt> shown;
    HelpLinks::contactSupport(
        installed, [&](const std::string& text) { copied.push_back(text); },
        [&](const SupportPrompt& shownPrompt, std::function<void(Choice)> done) {
          shown.push_back(shownPrompt);
          done(answer);
        });
    EXPECT_EQ(shown, std::vector<SupportPrompt>{prompt});
    EXPECT_EQ(copied, answer == Choice::copy ? std::vector<std::string>{prompt.details} : std::vector<std::string>{});
  }

  // The version comes from the caller; the layout and the system name are looked up.
  const auto here = HelpLinks::SupportFacts::ofThisProcess("2.0");
  EXPECT_EQ(here.layout, InstallLayout::running());
  EXPECT_FALSE(here.system.empty());
}

TEST(HelpLinksTests, AResponseThatIsNoButtonIsCancel) {
  // Indexes follow the order of the buttons. Anything outside it, including the negative numbers a
  // dialog may report when it is dismissed, must mean cancel, so that nothing is copied without a
  // click on that button.
  const auto prompt = HelpLinks::supportPrompt({});
  EXPECT_EQ(prompt.choiceAt(0), Choice::copy);
  EXPECT_EQ(prompt.choiceAt(1), Choice::cancel);
  EXPECT_EQ(prompt.choiceAt(2), Choice::cancel);
  EXPECT_EQ(prompt.choiceAt(-1000), Choice::cancel);
}

TEST(UninstallGuidanceTests, TheAlertSpeaksOfTheInstalledScript) {
  EXPECT_EQ(UninstallGuidance::informativeText(),
            "To uninstall Letterwise, run its uninstall script, with administrator rights if Letterwise was installed "
            "for all users. It removes everything Letterwise installed and is found at:");
  EXPECT_EQ(UninstallGuidance::revealButtonTitle(), "Show in File Manager");
}

TEST(UninstallGuidanceTests, TheScriptIsTheRunningInstallsOwnWhenItHasOne) {
  test::TempDir dir;
  const InstallLayout installed{InstallLayout::Kind::installed, dir.path() / "opt"};
  // Asked before the script is written: the same layout gives nothing now and the path afterwards,
  // so the answer depends on the file being there and not on the layout alone.
  EXPECT_EQ(UninstallGuidance::scriptPath(installed), std::nullopt) << "installed without a script";
  const auto script = dir.write("opt/share/letterwise/uninstall.sh", "#!/bin/sh\n");
  EXPECT_EQ(UninstallGuidance::scriptPath(installed), script.string());
  // The script does exist under this directory by now, so it is the build tree kind alone that
  // rules it out.
  EXPECT_EQ(UninstallGuidance::scriptPath(InstallLayout{InstallLayout::Kind::buildTree, dir.path() / "opt"}),
            std::nullopt);
  EXPECT_EQ(UninstallGuidance::scriptPath(std::nullopt), std::nullopt);
  EXPECT_EQ(UninstallGuidance::installedScriptPath(), std::nullopt) << "tests run in the build tree";
}

}  // namespace
}  // namespace letterwise
