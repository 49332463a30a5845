/*
 * Drives the model that joins two separate settings: which app opens .eml files on a double-click,
 * and whose preview the space bar shows. The fixture builds an EmlHandlingModel and, if wanted, a
 * QuickLookSwitchModel over fakes, and hands both to the EmlChoiceModel. A test then clicks, lets
 * the fake system or helper answer, moves the virtual clock on and looks at the orders sent and
 * the status line. Choosing Letterwise or Mail for both runs in order: the preview switch goes out
 * after the double-click change has been seen to apply.
 */
#include <gtest/gtest.h>

#include "EmlHandling/EmlFakes.hpp"
#include "LetterwiseKit/Settings/EmlChoice.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Choice = EmlChoiceModel;
using Switch = QuickLookSwitchModel;

// Handlers are identified by the path of their desktop file, so this exact path is what counts as
// Letterwise itself.
const fs::path ownApp = "/opt/lw/share/applications/letterwise.desktop";
const fs::path otherApp = "/usr/share/applications/other.desktop";

const std::string fileManagerDetail = "In your file manager, select an .eml file and choose Properties ▸ Open With.";
const std::string systemDidNotChange =
    " The system didn’t make the change. Try again, or use Open With in your file manager.";

class EmlChoiceTests : public ::testing::Test {
 protected:
  EmlChoiceTests() { helper = folder.write("letterwise-qlswitch", "#!/bin/sh\n"); }

  // The switch's standing as the helper's last result left it.
  void setStanding(MailPreviewElection election) {
    // The order is one that no click in the tests sends, so the result reads as left over from
    // earlier. Call this before makeChoice, whose refresh takes up the standing.
    results.answer(QLSwitchOrder{"earlier", QLSwitchRequest::status, {}}, true, election);
  }

  // Builds new models over the shared fakes, so whatever a test sets on the fakes beforehand is
  // the starting point. Without the switch the choice gets a null pointer, which it reports as a
  // preview locked by this build.
  std::shared_ptr<Choice> makeChoice(bool withSwitch = true) {
    eml = EmlHandlingModel::make(system, managed, store, ownApp, clock.schedule());
    if (withSwitch)
      quickLook = Switch::make(launcher, results, &signal, managed, helper, true, clock.clock(), clock.schedule());
    auto made = Choice::make(eml, withSwitch ? quickLook : nullptr);
    made->onChange = [this] { ++changes; };
    made->refresh();
    return made;
  }

  // Declared first and therefore destroyed last, after the models that were given paths inside it.
  test::TempDir folder;
  fs::path helper;
  test::VirtualClock clock;
  test::FakeHandlerSystem system;
  test::FakeEmlSettingsStore store;
  test::FakeManagedPreferences managed;
  test::FakeLauncher launcher;
  test::FakeResults results;
  test::FakeSignal signal;
  // The fixture shares ownership of both part models, so they live on when a test drops its
  // choice.
  std::shared_ptr<EmlHandlingModel> eml;
  std::shared_ptr<Switch> quickLook;
  int changes = 0;
};

TEST_F(EmlChoiceTests, TheCombinedStateAndWhatIsOffered) {
  struct Case {
    std::optional<fs::path> handler;
    std::optional<MailPreviewElection> election;  // none: no switch model
    bool denied;
    Choice::State state;
    Choice::Previews previews;
    std::optional<Choice::PreviewLock> lock;
    bool offersLetterwise;
    bool offersMail;
  };
  // No app had .eml before this one: giving it back is offered only where the preview can go
  // back.
  const Case cases[] = {
      {ownApp, MailPreviewElection::ignored, false, Choice::State::letterwise, Choice::Previews::letterwise,
       std::nullopt, false, true},
      {otherApp, MailPreviewElection::unset, false, Choice::State::mail, Choice::Previews::mail, std::nullopt, true,
       false},
      {ownApp, MailPreviewElection::unset, false, Choice::State::split, Choice::Previews::mail, std::nullopt, true,
       false},
      {otherApp, MailPreviewElection::unknown, false, Choice::State::split, Choice::Previews::unknown, std::nullopt,
       true, true},
      {ownApp, std::nullopt, false, Choice::State::split, Choice::Previews::mail, Choice::PreviewLock::notInThisBuild,
       false, false},
      {ownApp, MailPreviewElection::unset, true, Choice::State::letterwise, Choice::Previews::letterwise,
       Choice::PreviewLock::managed, false, false},
      {std::nullopt, MailPreviewElection::ignored, false, Choice::State::split, Choice::Previews::letterwise,
       std::nullopt, true, true},
  };
  for (const auto& c : cases) {
    // c refers into the array, so the pointer difference is the row's index.
    SCOPED_TRACE(&c - cases);
    system.setEmlDefault(c.handler);
    // Starts from empty results; otherwise a row without an election would inherit the one before
    // it.
    results = test::FakeResults();
    if (c.election) setStanding(*c.election);
    managed.forced.clear();
    if (c.denied)
      managed.forced[{"DeniedExtensions", "com.apple.NSExtension"}] =
          boost::json::array{"com.apple.mail.MailQuickLookExtension"};
    auto choice = makeChoice(c.election.has_value());
    EXPECT_EQ(choice->state(), c.state);
    EXPECT_EQ(choice->previews(), c.previews);
    EXPECT_EQ(choice->previewLock(), c.lock);
    EXPECT_EQ(choice->offersUseLetterwise(), c.offersLetterwise);
    EXPECT_EQ(choice->offersUseMail(), c.offersMail);
    // An empty handler compares unequal to a path, so the last row counts as not opening in
    // Letterwise.
    const bool letterwise = c.handler == ownApp;
    EXPECT_EQ(choice->useLetterwiseAsksMacOS(), !letterwise);
    EXPECT_EQ(choice->useMailAsksMacOS(), letterwise);
  }
}

// The app to give double-clicks back to is the one that has them, else the one that had them
// before; with neither, none is named or offered.
TEST_F(EmlChoiceTests, GivingBackNeedsAnAppToGoBackTo) {
  system.setEmlDefault(ownApp);
  auto alone = makeChoice(false);
  EXPECT_FALSE(alone->hasReturnTarget());
  EXPECT_FALSE(alone->offersUseMail());

  const fs::path before = folder.write("before.desktop", "[Desktop Entry]\n");
  // A remembered app is enough to go back to, even though Letterwise itself holds .eml now.
  store.previous = before.string();
  auto back = makeChoice(false);
  EXPECT_TRUE(back->hasReturnTarget());
  EXPECT_TRUE(back->offersUseMail());

  system.setEmlDefault(otherApp);
  store.previous.reset();
  EXPECT_TRUE(makeChoice(false)->hasReturnTarget());
}

TEST_F(EmlChoiceTests, TheOffSwitchGoesOutOnlyAtTheCheckThatFindsTheChangeApplied) {
  system.setEmlDefault(otherApp);
  auto choice = makeChoice();
  // The name comes from the file name here, "other" from other.desktop.
  EXPECT_EQ(choice->opens(), Choice::Opens(Choice::OpensOther{"other"}));
  EXPECT_EQ(choice->useMailTitle(), "Use other for .eml Files");
  choice->useLetterwise(test::click());
  EXPECT_EQ(choice->statusLine(),
            (Choice::Status{"Changing the app for .eml files…", std::nullopt, StatusLineKind::progress}));
  // An answer without an error does not prove the change. The checks over the next three seconds
  // still find the other app, so no switch may go out yet.
  system.answer(0);
  clock.advance(3);
  EXPECT_TRUE(results.orders.empty());
  system.setEmlDefault(ownApp);
  clock.advance(1);
  ASSERT_EQ(results.orders.size(), 1u);
  // Off means turning Mail's preview off, which lets Letterwise's show.
  EXPECT_EQ(results.orders[0].request, QLSwitchRequest::off);
  EXPECT_EQ(choice->statusLine(), (Choice::Status{"Switching the preview…", std::nullopt, StatusLineKind::progress}));
}

TEST_F(EmlChoiceTests, AFailedDoubleClickChangeSendsNoSwitchAndShowsTheSystemsReason) {
  system.setEmlDefault(otherApp);
  auto choice = makeChoice();
  choice->useLetterwise(test::click());
  system.answer(0, "The user cancelled");
  // Long enough for the checks to give up. The switch waiting behind the change is dropped with
  // it, so the preview does not change alone.
  clock.advance(120);
  EXPECT_TRUE(results.orders.empty());
  EXPECT_EQ(choice->statusLine(), (Choice::Status{"Double-click still opens other." + systemDidNotChange,
                                                  "The user cancelled. " + fileManagerDetail,
                                                  StatusLineKind::failure}));
  // Applied later, the dropped switch still does not go out.
  system.setEmlDefault(ownApp);
  choice->refresh();
  EXPECT_TRUE(results.orders.empty());
}

TEST_F(EmlChoiceTests, WithNoAppToGoBackToUseMailFailsAtOnce) {
  system.setEmlDefault(ownApp);
  setStanding(MailPreviewElection::ignored);
  auto choice = makeChoice();
  // With no app remembered, the name falls back to "Mail", though there is nothing to hand the
  // files to.
  EXPECT_EQ(choice->returnName(), "Mail");
  choice->useMail(test::click());
  // Failing before the system is asked also holds back the preview switch, which would have had
  // something to change here.
  EXPECT_TRUE(system.calls.empty());
  EXPECT_TRUE(results.orders.empty());
  EXPECT_EQ(choice->statusLine(),
            (Choice::Status{"Double-click still opens Letterwise." + systemDidNotChange,
                            "Letterwise could not find the app to go back to. " + fileManagerDetail,
                            StatusLineKind::failure}));
}

TEST_F(EmlChoiceTests, GoingBackNamesTheRememberedAppAndTurnsThePreviewBackOn) {
  // The title uses the Name entry of this desktop file rather than its file name, so the file
  // needs real contents.
  const fs::path remembered = folder.write("share/applications/other.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true\n");
  store.previous = remembered.string();
  system.setEmlDefault(ownApp);
  setStanding(MailPreviewElection::ignored);
  auto choice = makeChoice();
  EXPECT_EQ(choice->useMailTitle(), "Use Other Mail for .eml Files");
  choice->useMail(test::click());
  ASSERT_EQ(system.calls.size(), 1u);
  EXPECT_EQ(system.calls[0].application, remembered);
  system.answer(0);
  system.setEmlDefault(remembered);
  clock.advance(1);
  // The preview follows the same order as in the other direction: it is switched back on after the
  // check finds the remembered app in place.
  ASSERT_EQ(results.orders.size(), 1u);
  EXPECT_EQ(results.orders[0].request, QLSwitchRequest::on);
}

TEST_F(EmlChoiceTests, AnAdministratorsDenialSendsNoSpaceBarRequest) {
  managed.forced[{"DeniedExtensions", "com.apple.NSExtension"}] =
      boost::json::array{"com.apple.mail.MailQuickLookExtension"};
  system.setEmlDefault(ownApp);
  auto choice = makeChoice();
  choice->setPreview(Choice::Previews::letterwise, test::click());
  choice->setPreview(Choice::Previews::mail, test::click());
  // Double-click already opens Letterwise and the preview is locked, so neither half has anything
  // to send.
  choice->useLetterwise(test::click());
  EXPECT_TRUE(results.orders.empty());
  EXPECT_TRUE(system.calls.empty());
}

TEST_F(EmlChoiceTests, OnlyTheDoubleClickOrOnlyThePreview) {
  system.setEmlDefault(otherApp);
  auto choice = makeChoice();
  // The other app already has the files, so asking for that again must not reach the system.
  choice->setOpensInLetterwise(false, test::click());
  EXPECT_TRUE(system.calls.empty());
  choice->setOpensInLetterwise(true, test::click());
  ASSERT_EQ(system.calls.size(), 1u);
  system.answer(0);
  system.setEmlDefault(ownApp);
  clock.advance(1);
  EXPECT_TRUE(results.orders.empty());  // no switch rides along

  choice->setPreview(Choice::Previews::letterwise, test::click());
  // A preview change alone has no double-click change to wait for, so the order goes out without
  // moving the clock.
  ASSERT_EQ(results.orders.size(), 1u);
  EXPECT_EQ(results.orders[0].request, QLSwitchRequest::off);
}

TEST_F(EmlChoiceTests, TheSwitchsOutcomeInTheStatusLine) {
  system.setEmlDefault(otherApp);
  auto choice = makeChoice();
  EXPECT_EQ(choice->statusLine(), (Choice::Status{"", std::nullopt, StatusLineKind::progress}));
  choice->setPreview(Choice::Previews::letterwise, test::click());
  // Ten seconds without an answer from the helper are enough to count as a failure.
  clock.advance(10);
  const auto line = choice->statusLine();
  EXPECT_EQ(line.text, "Space still shows the file manager’s preview. The system didn’t answer in time. Try again.");
  EXPECT_EQ(line.kind, StatusLineKind::failure);
  EXPECT_TRUE(line.detail && line.detail->starts_with("Letterwise's Quick Look switch didn't answer"));

  // A late answer to the same order still counts: once the signal fires, success replaces the
  // timeout message.
  results.answer(results.orders.back(), true, MailPreviewElection::ignored);
  signal.fire();
  EXPECT_EQ(choice->statusLine(), (Choice::Status{"Preview changed.", std::nullopt, StatusLineKind::success}));
}

TEST_F(EmlChoiceTests, FailureSentences) {
  using Kind = Switch::Failure::Kind;
  // The first sentence depends on the standing and the second on the kind of failure. A missing
  // standing, as in the next call, reads like Mail's preview, while an unknown one makes no claim
  // about what is shown.
  EXPECT_EQ(Choice::failureLine({Kind::noAnswer, "d"}, Switch::Standing::unknown),
            "The preview may not have changed. The system didn’t answer in time. Try again.");
  EXPECT_EQ(Choice::failureLine({Kind::refused, "d"}, std::nullopt),
            "Space still shows the file manager’s preview. The system didn’t allow the change. Try again, or "
            "restart your computer first.");
  EXPECT_EQ(Choice::failureLine({Kind::notSigned, "d"}, Switch::Standing::letterwisePreview),
            "Space still shows Letterwise’s preview. This copy of Letterwise looks damaged. Reinstall it, then try "
            "again.");
  EXPECT_EQ(Choice::failureLine({Kind::couldNotStart, "d"}, Switch::Standing::mailPreview),
            "Space still shows the file manager’s preview. Part of Letterwise didn’t start. Quit and reopen it, then "
            "try again.");
}

TEST_F(EmlChoiceTests, AChoiceThatIsGoneIgnoresItsParts) {
  system.setEmlDefault(otherApp);
  auto choice = makeChoice();
  choice->useLetterwise(test::click());
  // The handling model is still held by the fixture and goes on to see the change applied. The
  // same steps with a living choice send an off order, so an order here would mean that a callback
  // had outlived it.
  choice.reset();
  system.answer(0);
  system.setEmlDefault(ownApp);
  clock.advance(1);
  EXPECT_TRUE(results.orders.empty());
}

}  // namespace
}  // namespace letterwise
