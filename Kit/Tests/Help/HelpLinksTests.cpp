#include <gtest/gtest.h>

#include "LetterwiseKit/Help/HelpLinks.hpp"
#include "LetterwiseKit/Help/UninstallGuidance.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using HelpLinks::SupportPrompt;
using Choice = SupportPrompt::Choice;

// Records what the host's actions were asked to do, and answers every prompt with `answer`.
struct Host {
  std::vector<std::string> opened, copied;
  std::vector<LinkPrompt> prompts;
  std::vector<SupportPrompt> supportPrompts;
  LinkPrompt::Choice answer = LinkPrompt::Choice::copy;
  Choice supportAnswer = Choice::copy;

  HelpLinks::Open open() {
    return [this](const std::string& address) { opened.push_back(address); };
  }
  HelpLinks::Copy copy() {
    return [this](const std::string& text) { copied.push_back(text); };
  }
  HelpLinks::LinkPromptPresenter present() {
    return [this](const LinkPrompt& prompt, std::function<void(LinkPrompt::Choice)> done) {
      prompts.push_back(prompt);
      done(answer);
    };
  }
  HelpLinks::SupportPresenter presentSupport() {
    return [this](const SupportPrompt& prompt, std::function<void(Choice)> done) {
      supportPrompts.push_back(prompt);
      done(supportAnswer);
    };
  }
};

const LinkPolicy allowed{false};
const LinkPolicy forbidden{true};

TEST(HelpLinksTests, AllowedOpensTheGuideAtOnceAndShowsNothing) {
  Host host;
  HelpLinks::choose(HelpLinks::userGuideURL, allowed, host.open(), host.copy(), host.present());
  EXPECT_EQ(host.opened, std::vector<std::string>{"https://letterwise.example/help/"});
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_TRUE(host.copied.empty());
}

TEST(HelpLinksTests, ForbiddenShowsThePromptAndCopiesTheGuidesAddressNeverOpening) {
  for (auto answer : {LinkPrompt::Choice::copy, LinkPrompt::Choice::cancel, LinkPrompt::Choice::open}) {
    Host host;
    host.answer = answer;
    HelpLinks::choose(HelpLinks::adminGuideURL, forbidden, host.open(), host.copy(), host.present());
    ASSERT_EQ(host.prompts.size(), 1u);
    EXPECT_EQ(host.prompts[0],
              LinkPrompt::make(*LinkTarget::make(HelpLinks::adminGuideURL), HelpLinks::adminGuideURL, forbidden));
    for (const auto& button : host.prompts[0].buttons) EXPECT_NE(button.choice, LinkPrompt::Choice::open);
    EXPECT_TRUE(host.opened.empty());
    EXPECT_EQ(host.copied, answer == LinkPrompt::Choice::copy
                               ? std::vector<std::string>{"https://letterwise.example/admin/"}
                               : std::vector<std::string>{});
  }
  auto refused = HelpLinks::outcome("javascript:alert(1)", forbidden);
  EXPECT_EQ(refused.kind, HelpLinks::Outcome::Kind::refused);
  EXPECT_EQ(refused.prompt, std::nullopt);
}

TEST(HelpLinksTests, SupportOffersOpeningMailOnlyWhereLinksMayBeOpened) {
  EXPECT_EQ(HelpLinks::supportPrompt(allowed),
            (SupportPrompt{
                "Email support@letterwise.example",
                "Copy the address, or open a new message to it in your mail app.",
                {{"Copy Address", Choice::copy}, {"Open in Mail", Choice::openMail}, {"Cancel", Choice::cancel}}}));
  EXPECT_EQ(HelpLinks::supportPrompt(forbidden),
            (SupportPrompt{"Email support@letterwise.example",
                           "Copy the address. Your organization does not allow opening links from Letterwise.",
                           {{"Copy Address", Choice::copy}, {"Cancel", Choice::cancel}}}));

  const std::pair<Choice, std::vector<std::string>> cases[] = {
      {Choice::copy, {}}, {Choice::openMail, {"mailto:support@letterwise.example"}}, {Choice::cancel, {}}};
  for (const auto& [answer, opened] : cases) {
    Host host;
    host.supportAnswer = answer;
    HelpLinks::contactSupport(allowed, host.open(), host.copy(), host.presentSupport());
    EXPECT_EQ(host.opened, opened);
    EXPECT_EQ(host.copied, answer == Choice::copy ? std::vector<std::string>{"support@letterwise.example"}
                                                  : std::vector<std::string>{});
  }
}

TEST(HelpLinksTests, AResponseThatIsNoButtonIsCancel) {
  const auto prompt = HelpLinks::supportPrompt(forbidden);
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
  EXPECT_EQ(UninstallGuidance::scriptPath(installed), std::nullopt) << "installed without a script";
  const auto script = dir.write("opt/share/letterwise/uninstall.sh", "#!/bin/sh\n");
  EXPECT_EQ(UninstallGuidance::scriptPath(installed), script.string());
  EXPECT_EQ(UninstallGuidance::scriptPath(InstallLayout{InstallLayout::Kind::buildTree, dir.path() / "opt"}),
            std::nullopt);
  EXPECT_EQ(UninstallGuidance::scriptPath(std::nullopt), std::nullopt);
  EXPECT_EQ(UninstallGuidance::installedScriptPath(), std::nullopt) << "tests run in the build tree";
}

}  // namespace
}  // namespace letterwise
