/*
 * Checks how EmlHandlingModel changes the default application for .eml files, using a fake system,
 * settings store and clock, so a minute of polling takes no real time. A test sets the default,
 * refreshes the model and sends a request, which the fake system records in calls. The test then
 * answers that call by its index and moves the clock, and the model looks at the default again
 * until it has changed or the checks run out. The store holds the previous handler and the flag
 * for the first-launch offer. The last test checks the real store in a temporary folder instead.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "EmlHandling/EmlFakes.hpp"
#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"
#include "LetterwiseKit/Platform/UserFolders.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Model = EmlHandlingModel;

// The tests don't create these three entries, so comparisons with them rest on the text of the
// path.
const fs::path ownApp = "/opt/lw/share/applications/letterwise.desktop";
const fs::path otherApp = "/usr/share/applications/other.desktop";
const fs::path mailApp = "/usr/share/applications/mail.desktop";

class EmlHandlingModelTests : public ::testing::Test {
 protected:
  std::shared_ptr<Model> makeModel() {
    // The model takes its timer from the virtual clock, so a check runs only when a test advances
    // the clock.
    auto made = Model::make(system, managed, store, ownApp, clock.schedule());
    made->onChange = [this] { ++changes; };
    return made;
  }

  test::VirtualClock clock;
  test::FakeHandlerSystem system;
  test::FakeEmlSettingsStore store;
  test::FakeManagedPreferences managed;
  int changes = 0;
};

TEST_F(EmlHandlingModelTests, AChangeSeenAtTheThirtiethCheckIsAppliedAndNoLaterCheckRuns) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  EXPECT_EQ(model->request(), Model::Request(Model::Waiting{ownApp.string()}));
  // The old default is already remembered here, before the system has answered, so that a later
  // revert has a target.
  EXPECT_EQ(store.previous, otherApp.string());
  ASSERT_EQ(system.calls.size(), 1u);
  EXPECT_EQ(system.calls[0].application, ownApp);
  EXPECT_EQ(system.calls[0].contentType, "message/rfc822");

  system.answer(0);
  // Polling starts with the system's answer and keeps one timer at a time: each check that finds
  // no change queues the next.
  EXPECT_EQ(clock.pending(), 1u);
  // The loop runs for check = 1 to 29, so 29 checks have found the old default. The change is then
  // put in place just before the thirtieth.
  for (int check = 1; check < 30; ++check) clock.advance(1.0);
  EXPECT_TRUE(std::holds_alternative<Model::Waiting>(model->request()));
  system.setEmlDefault(ownApp);
  clock.advance(1.0);
  EXPECT_EQ(model->request(), Model::Request(Model::Applied{}));
  EXPECT_EQ(model->handler(), Model::Handler(Model::Letterwise{}));
  // Nothing pending shows that the chain of checks has stopped and not merely that its result is
  // ignored.
  EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(EmlHandlingModelTests, NoChangeInSixtyChecksIsNotAppliedWithoutAReason) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  system.answer(0);
  // With one check a second, 59 checks have run at 59.5 seconds and the request still waits. The
  // next step reaches 60.5 and so passes the sixtieth check, which ends the wait.
  clock.advance(59.5);
  EXPECT_TRUE(std::holds_alternative<Model::Waiting>(model->request()));
  clock.advance(1.0);
  EXPECT_EQ(model->request(), Model::Request(Model::NotApplied{}));
  EXPECT_EQ(clock.pending(), 0u);
}

// A newer request replaces the older one. The answer to the first call must start no timer, or two
// chains of checks would run side by side and both could settle the request.
TEST_F(EmlHandlingModelTests, OfTwoQuickRequestsOnlyTheSecondPolls) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  model->requestOpenWithLetterwise(test::click());
  system.answer(0);
  EXPECT_EQ(clock.pending(), 0u);
  system.answer(1);
  EXPECT_EQ(clock.pending(), 1u);
}

TEST_F(EmlHandlingModelTests, TheSystemsErrorEndsTheWaitWithItsWords) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  // Counted just before the answer, so that notifications from the refresh or the request can't
  // satisfy the comparison below.
  const int before = changes;
  system.answer(0, "The user cancelled");
  EXPECT_EQ(model->request(), Model::Request(Model::NotApplied{"The user cancelled"}));
  EXPECT_GT(changes, before);
  EXPECT_EQ(clock.pending(), 0u);
}

TEST_F(EmlHandlingModelTests, AnAnswerOrACheckAfterTheModelIsGoneDoesNothing) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  system.answer(0);
  // The answer has queued a check, so the test drops its reference while a timer is still waiting.
  // Advancing the clock then runs that timer. There is no value left to compare: the test passes
  // by reaching its end, which a callback using the destroyed model could prevent.
  model.reset();
  clock.advance(5);
  SUCCEED();
}

// A launch with false makes no offer and leaves the flag unset, so the offer is still there for
// the first launch with true. That launch sets the flag, and the flag stops the next one.
TEST_F(EmlHandlingModelTests, TheOfferComesOnceOnTheFirstBareLaunch) {
  system.setEmlDefault(otherApp);
  auto model = makeModel();
  EXPECT_FALSE(model->launch(false));
  EXPECT_FALSE(store.shown);
  EXPECT_TRUE(model->launch(true));
  EXPECT_TRUE(store.shown);
  EXPECT_FALSE(model->launch(true));

  // Already the default: no offer, but the flag is set all the same.
  store.shown = false;
  system.setEmlDefault(ownApp);
  EXPECT_FALSE(model->launch(true));
  EXPECT_TRUE(store.shown);
}

TEST_F(EmlHandlingModelTests, ClassifyingApplications) {
  EXPECT_EQ(Model::classify(system, std::nullopt, ownApp), Model::Handler(Model::None{}));
  // The dot segments are resolved before comparing: applications/../applications is the same
  // folder, so a different spelling of the own path still counts as Letterwise.
  EXPECT_EQ(Model::classify(system, fs::path("/opt/lw/share/applications/../applications/letterwise.desktop"), ownApp),
            Model::Handler(Model::Letterwise{}));
  EXPECT_EQ(Model::classify(system, fs::path("/opt/lw/./share/applications/letterwise.desktop"), ownApp),
            Model::Handler(Model::Letterwise{}));
  // An entry that cannot be read is named by its file.
  EXPECT_EQ(Model::classify(system, fs::path("/usr/share/applications/x/../other.desktop"), ownApp),
            Model::Handler(Model::Other{"other", otherApp}));
}

// The copy has the same file name and the same Name as the own entry, so its label gets the folder
// that holds its applications folder added in brackets. An application with a name of its own
// keeps that name alone.
TEST_F(EmlHandlingModelTests, AnotherCopyOfThisApplicationIsToldApartByItsDataFolder) {
  test::TempDir folder;
  const std::string entry = "[Desktop Entry]\nType=Application\nName=Letterwise\nExec=true %f\n";
  fs::path own = folder.write("own/applications/letterwise.desktop", entry);
  fs::path copy = folder.write("copy/applications/letterwise.desktop", entry);
  fs::path other = folder.write("copy/applications/other.desktop",
                                "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true %f\n");
  EXPECT_EQ(Model::classify(system, copy, own),
            Model::Handler(Model::Other{"Letterwise (" + (folder.path() / "copy").string() + ")", copy}));
  EXPECT_EQ(Model::classify(system, other, own), Model::Handler(Model::Other{"Other Mail", other}));
  // The label stops before the applications folder, whatever subfolder follows it, and shortens
  // the home folder to a tilde.
  EXPECT_EQ(applicationFolderLabel(homeFolder() / ".local/share/applications/kde/letterwise.desktop"),
            "~/.local/share");
  // A subfolder of applications becomes part of the ID, joined by a hyphen: kde/foo.desktop gives
  // kde-foo.desktop. A path without an applications folder has no ID.
  EXPECT_EQ(desktopEntryID("/usr/share/applications/kde/foo.desktop"), "kde-foo.desktop");
  EXPECT_EQ(desktopEntryID("/opt/foo.desktop"), std::nullopt);
}

TEST_F(EmlHandlingModelTests, GoingBackSkipsARememberedApplicationThatIsGoneOrIsThisOne) {
  test::TempDir folder;
  fs::path remembered = folder.write("applications/other.desktop", "[Desktop Entry]\n");
  // The mail application is the fallback, used when the remembered path can't be.
  system.applications[std::string(EmlHandling::mailBundleID)] = mailApp;
  auto model = makeModel();

  // The remembered file must exist to be chosen, which is why it is really written to disk here.
  store.previous = remembered.string();
  EXPECT_EQ(model->revertTarget(), remembered);
  store.previous = (folder.path() / "applications/gone.desktop").string();
  EXPECT_EQ(model->revertTarget(), mailApp);
  store.previous = ownApp.string();
  EXPECT_EQ(model->revertTarget(), mailApp);
}

TEST_F(EmlHandlingModelTests, WithNothingToGoBackToTheRevertFailsAtOnceAndAsksNoOne) {
  // No mail application is registered with the fake system, so with the remembered file gone there
  // is no fallback either. The failure is known during the call itself, without an answer or a
  // timer, and the remembered path stays as it was.
  system.setEmlDefault(ownApp);
  store.previous = "/nowhere/applications/gone.desktop";
  auto model = makeModel();
  model->refresh();
  model->requestRevert(test::click());
  EXPECT_EQ(model->request(), Model::Request(Model::NotApplied{"Letterwise could not find the app to go back to."}));
  EXPECT_TRUE(system.calls.empty());
  EXPECT_EQ(store.previous, "/nowhere/applications/gone.desktop");
}

TEST_F(EmlHandlingModelTests, OpeningWithLetterwiseRemembersOnlyAnotherApplication) {
  store.previous = otherApp.string();
  auto model = makeModel();
  model->refresh();  // no default at all
  model->requestOpenWithLetterwise(test::click());
  // With no default to remember, the older path must survive; overwriting it with nothing would
  // lose the way back.
  EXPECT_EQ(store.previous, otherApp.string());
}

TEST_F(EmlHandlingModelTests, TheOrganisationsPolicyOnTheMailPreview) {
  struct Case {
    std::optional<boost::json::value> forced;
    Model::Preview expected;
  };
  // Only an array made up of strings that names the Mail extension counts as a policy. The bare
  // string is not accepted in place of a list, and the number 1 in the last case voids the whole
  // array, although the right name follows it.
  const Case cases[] = {
      {std::nullopt, Model::Preview::mailByDefault},
      {boost::json::value(boost::json::array{"com.example.Other"}), Model::Preview::mailByDefault},
      {boost::json::value(boost::json::array{"x", "com.apple.mail.MailQuickLookExtension"}),
       Model::Preview::managedByOrganization},
      {boost::json::value("com.apple.mail.MailQuickLookExtension"), Model::Preview::mailByDefault},
      {boost::json::value(boost::json::array{1, "com.apple.mail.MailQuickLookExtension"}),
       Model::Preview::mailByDefault},
  };
  for (const auto& c : cases) {
    test::FakeManagedPreferences reader;
    if (c.forced) reader.forced[{"DeniedExtensions", "com.apple.NSExtension"}] = *c.forced;
    EXPECT_EQ(Model::previewState(reader), c.expected);
  }
}

// A second UserSettings on the same folder reads what the store wrote, which shows that the values
// reach the shared settings under these exact keys.
TEST(EmlSettingsStoreTests, BothValuesLiveInTheUsersSettingsAndNoValueRemovesThePath) {
  test::TempDir folder;
  UserDefaultsEmlSettingsStore store(UserSettings("app.letterwise.mac", folder.path()));
  EXPECT_FALSE(store.firstLaunchPromptShown());
  EXPECT_EQ(store.previousHandlerPath(), std::nullopt);
  store.setFirstLaunchPromptShown(true);
  store.setPreviousHandlerPath("/usr/share/applications/other.desktop");
  UserSettings again("app.letterwise.mac", folder.path());
  EXPECT_EQ(again.value("EmlFirstLaunchPromptShown"), boost::json::value(true));
  EXPECT_EQ(again.string("EmlPreviousHandlerPath"), "/usr/share/applications/other.desktop");
  store.setPreviousHandlerPath(std::nullopt);
  // This reader was created before the removal and still sees it. The key is gone altogether, not
  // set to an empty value, and the flag beside it is untouched.
  EXPECT_FALSE(again.value("EmlPreviousHandlerPath").has_value());
  EXPECT_TRUE(store.firstLaunchPromptShown());
}

}  // namespace
}  // namespace letterwise
