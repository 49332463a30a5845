// The live adapters against the real GIO and the real helper, in XDG folders of the test's own:
// GLib reads the folders from the environment once per process, so they are set before main.

#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "EmlHandling/EmlFakes.hpp"
#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"
#include "LetterwiseKit/Platform/GroupContainer.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"
#include "LetterwiseKit/Settings/LiveEmlChoice.hpp"
#include "Support/TempDir.hpp"

// POSIX leaves this declaration to the program. The spawned shell is given this environment,
// including the XDG folders set below.
extern char** environ;

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a search in the result finds nothing and
// the calling test fails there.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The folders of a new user with two applications for .eml files, "Other Mail" the default.
struct XdgFolders {
  // The root folder is a member and so exists before this body runs, which lets the variables
  // point into it.
  XdgFolders() {
    ::setenv("XDG_CONFIG_HOME", (root.path() / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root.path() / "data").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root.path() / "system").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root.path() / "system-config").c_str(), 1);
    // GIO rejects an entry whose Exec program it can't find, so both entries name the common
    // command true.
    letterwise = root.write("data/applications/letterwise.desktop",
                            "[Desktop Entry]\nType=Application\nName=Letterwise\nExec=true %F\n"
                            "MimeType=message/rfc822;\n");
    // Only this entry also takes mailto links, which makes it the one candidate for the system's
    // mail application.
    other = root.write("data/applications/other.desktop",
                       "[Desktop Entry]\nType=Application\nName=Other Mail\nExec=true %U\n"
                       "MimeType=message/rfc822;x-scheme-handler/mailto;\n");
    // What the system's desktop database tool writes, and GIO reads for its lists.
    root.write("data/applications/mimeinfo.cache",
               "[MIME Cache]\nmessage/rfc822=other.desktop;letterwise.desktop;\n"
               "x-scheme-handler/mailto=other.desktop;\n");
    // The explicit default. GIO rewrites this file whenever a test changes the default, so its
    // contents can't be relied on from one test to the next.
    root.write("config/mimeapps.list", "[Default Applications]\nmessage/rfc822=other.desktop\n");
  }

  fs::path mimeapps() const { return root.path() / "config" / "mimeapps.list"; }

  test::TempDir root;
  fs::path letterwise;
  fs::path other;
};

// The static is built on the first call and then shared by all tests of the process, because GLib
// won't read the folders a second time.
const XdgFolders& folders() {
  static XdgFolders made;
  return made;
}
// Before main, and so before anything in this process asks GLib for a folder.
[[maybe_unused]] const XdgFolders& madeAtStart = folders();

// Pumps the main queue and GLib's main context until `done` or the seconds run out.
bool pumpUntil(ManualMainQueue& queue, const std::function<bool()>& done, double seconds) {
  // GIO reports changed files through GLib's main context, which the queue under test doesn't run
  // by itself. Each round therefore empties that context first and asks the condition afterwards.
  return queue.runUntil(
      [&] {
        // FALSE means don't block: the loop ends as soon as GLib has nothing ready, so the time
        // limit still holds.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        return done();
      },
      seconds);
}

// A failed ASSERT leaves only this function, but it counts as a fatal failure, and after one in
// SetUp googletest doesn't run the test body.
void setDefault(const fs::path& entry) {
  // GIO wants a desktop ID here, not a path. The file name serves as the ID because both entries
  // lie directly in the applications folder.
  GAppInfo* info = G_APP_INFO(g_desktop_app_info_new(entry.filename().c_str()));
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(g_app_info_set_as_default_for_type(info, "message/rfc822", nullptr));
  // The constructor returned a reference that belongs to the caller, so it has to be released
  // here.
  g_object_unref(info);
}

class LiveHandlerSystemTests : public ::testing::Test {
 protected:
  // All tests share one set of folders and some leave Letterwise as the default, so each starts by
  // putting the other application back.
  void SetUp() override { setDefault(folders().other); }

  // The queue is declared before the system that is built with it, since members are constructed
  // in this order and destroyed in reverse.
  ManualMainQueue queue;
  LiveHandlerSystem system{queue, folders().letterwise};
  test::FakeEmlSettingsStore store;
  test::FakeManagedPreferences managed;
};

TEST_F(LiveHandlerSystemTests, TheSystemsApplicationsAndTheirNames) {
  EXPECT_EQ(ownApplication(), folders().letterwise);
  EXPECT_EQ(system.defaultHandler("message/rfc822"), folders().other);
  EXPECT_EQ(system.applicationURL("other.desktop"), folders().other);
  EXPECT_EQ(system.applicationURL("nothing.desktop"), std::nullopt);
  // The mail bundle ID is no desktop ID; the lookup leads to the system's mail application, here
  // the only entry for mailto.
  EXPECT_EQ(system.applicationURL(EmlHandling::mailBundleID), folders().other);
  EXPECT_EQ(applicationDisplayName(folders().other), "Other Mail");
  EXPECT_EQ(EmlHandlingModel::classify(system, folders().other, folders().letterwise),
            EmlHandlingModel::Handler(EmlHandlingModel::Other{"Other Mail", folders().other}));
}

TEST_F(LiveHandlerSystemTests, TheAnswerComesLaterOnTheMainQueue) {
  // Two layers: the outer optional tells whether the callback has run, the inner one whether it
  // brought an error.
  std::optional<ErrorText> answer;
  system.requestDefaultHandler(folders().root.path() / "elsewhere" / "x.desktop", "message/rfc822",
                               [&](ErrorText error) { answer = error; });
  // Even a request that must fail, for an entry that doesn't exist, may not call back from inside
  // the call. The caller hears of it only when the queue runs.
  EXPECT_FALSE(answer.has_value());
  queue.runPending();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
}

TEST_F(LiveHandlerSystemTests, TheLiveModelMakesLetterwiseTheDefaultAndGoesBack) {
  // The timer is the real queue, so the model's checks take real time here.
  auto model = EmlHandlingModel::make(system, managed, store, folders().letterwise,
                                      [this](double seconds, std::function<void()> work) {
                                        queue.after(seconds, std::move(work));
                                      });
  model->refresh();
  model->requestOpenWithLetterwise(test::click());
  ASSERT_TRUE(pumpUntil(queue, [&] { return !std::holds_alternative<EmlHandlingModel::Waiting>(model->request()); },
                        10));
  EXPECT_EQ(model->request(), EmlHandlingModel::Request(EmlHandlingModel::Applied{}));
  // Reading the file shows that the change reached the disk, beyond what the model reports.
  EXPECT_NE(readText(folders().mimeapps()).find("message/rfc822=letterwise.desktop"), std::string::npos);
  EXPECT_EQ(store.previous, folders().other.string());

  // The revert depends on the step above: its target is the path that the first request put into
  // the store.
  model->requestRevert(test::click());
  ASSERT_TRUE(pumpUntil(queue, [&] { return !std::holds_alternative<EmlHandlingModel::Waiting>(model->request()); },
                        10));
  EXPECT_EQ(model->request(), EmlHandlingModel::Request(EmlHandlingModel::Applied{}));
  EXPECT_NE(readText(folders().mimeapps()).find("message/rfc822=other.desktop"), std::string::npos);
}

TEST_F(LiveHandlerSystemTests, AnotherProcesssChangeIsSeenOnceGLibHasRun) {
  // This first read makes GIO load the old list, so the test covers a change to something already
  // read.
  ASSERT_EQ(system.defaultHandler("message/rfc822"), folders().other);
  // The new list is written beside the old one and then renamed over it, so a reader never meets a
  // half-written file. The doubled backslashes reach the shell's printf as \n.
  const std::string script = "printf '[Default Applications]\\nmessage/rfc822=letterwise.desktop\\n' > \"$1.new\" && "
                             "mv \"$1.new\" \"$1\"";
  const std::string file = folders().mimeapps().string();
  // The argument after the script becomes $0, so the file's path arrives as $1.
  const char* argv[] = {"sh", "-c", script.c_str(), "sh", file.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_EQ(status, 0);
  // Right after the rename the old answer may still come back, because GIO learns of the change
  // only when its main context runs; hence the repeated question.
  EXPECT_TRUE(pumpUntil(
      queue, [&] { return system.defaultHandler("message/rfc822") == folders().letterwise; }, 10));
}

TEST_F(LiveHandlerSystemTests, TheApplicationsModelsAtLaunch) {
  // The text "NO" is read as false, and a missing value counts as false too. With that and a
  // helper path that leads nowhere, the preview is expected to be locked and its switch
  // unavailable.
  LiveEmlChoice live(queue, managed, folders().root.path() / "no-helper", LiveEmlChoice::says("NO"));
  EXPECT_FALSE(LiveEmlChoice::says(std::nullopt));
  EXPECT_TRUE(LiveEmlChoice::says("YES"));
  EXPECT_TRUE(live.launch(true));
  EXPECT_TRUE(live.offeredAtLaunch());
  EXPECT_EQ(live.choice()->opens(), EmlChoiceModel::Opens(EmlChoiceModel::OpensOther{"Other Mail"}));
  EXPECT_EQ(live.choice()->previewLock(), EmlChoiceModel::PreviewLock::notInThisBuild);
  EXPECT_EQ(live.quickLook()->availability(), QuickLookSwitchModel::Availability::noHelper);
  // A fresh object makes no second offer, so the flag must have been kept outside the first
  // object.
  LiveEmlChoice again(queue, managed, folders().root.path() / "no-helper", false);
  EXPECT_FALSE(again.launch(true));
}

// The helper ------------------------------------------------------------------------------

class LiveSwitchTests : public ::testing::Test {
 protected:
  std::shared_ptr<QuickLookSwitchModel> makeModel(const fs::path& helper) {
    return QuickLookSwitchModel::make(launcher, source, &signal, managed, helper, true, systemNow,
                                      [this](double seconds, std::function<void()> work) {
                                        queue.after(seconds, std::move(work));
                                      });
  }

  ManualMainQueue queue;
  // Declared before the source and the signal, which both take it: orders, results and the signal
  // have to meet in the same folder.
  std::optional<fs::path> container = groupContainer::folder(QLSwitch::groupID);
  LiveQLHelperLauncher launcher{queue};
  QLSwitchResultSource source{QLSwitchResultReader{container}};
  LiveQLResultSignal signal{queue, container};
  test::FakeManagedPreferences managed;
};

// Each refusal differs from the accepted case in one respect, so a failure points to the rule that
// broke.
TEST_F(LiveSwitchTests, TheHelperMustBeAFileOnlyItsOwnerCouldHavePut) {
  test::TempDir folder;
  fs::path plain = folder.write("private/helper", "#!/bin/sh\n");
  // The modes are set explicitly, because the ones a new folder or file gets depend on the umask.
  fs::permissions(folder.path() / "private", fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(plain, fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_TRUE(launcher.verify(plain));

  fs::path shared = folder.write("private/shared", "#!/bin/sh\n");
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_write, fs::perm_options::replace);
  EXPECT_FALSE(launcher.verify(shared));
  // The link leads to the file accepted above, so it is refused for being a link and not for its
  // target.
  fs::create_symlink(plain, folder.path() / "private" / "link");
  EXPECT_FALSE(launcher.verify(folder.path() / "private" / "link"));
  EXPECT_FALSE(launcher.verify(folder.path() / "private"));
  EXPECT_FALSE(launcher.verify(folder.path() / "private" / "missing"));

  fs::path open = folder.write("open/helper", "#!/bin/sh\n");
  fs::permissions(open, fs::perms::owner_all, fs::perm_options::replace);
  // The file itself would pass, but whoever can write to its folder could replace it, so the
  // folder's mode counts as well.
  fs::permissions(folder.path() / "open", fs::perms::owner_all | fs::perms::others_write, fs::perm_options::replace);
  EXPECT_FALSE(launcher.verify(open));
}

TEST_F(LiveSwitchTests, AStartThatFailsIsToldLaterOnTheMainQueue) {
  std::optional<ErrorText> answer;
  launcher.launch("/nonexistent/letterwise-qlswitch", [&](ErrorText error) { answer = error; });
  EXPECT_FALSE(answer.has_value());
  queue.runPending();
  ASSERT_TRUE(answer.has_value());
  // The text is the system's own wording for a path that doesn't exist, passed on unchanged.
  EXPECT_EQ(*answer, std::optional<std::string>("No such file or directory"));
}

TEST_F(LiveSwitchTests, TheSwitchRunsEndToEndThroughTheHelper) {
  ASSERT_TRUE(container.has_value());
  auto model = makeModel(LW_QLSWITCH_FAKE_HELPER);
  ASSERT_TRUE(signal.registered());
  std::vector<std::string> timings;
  model->logTiming = [&](const std::string& line) { timings.push_back(line); };
  ASSERT_EQ(model->availability(), QuickLookSwitchModel::Availability::available);
  model->send(QLSwitchRequest::off, test::click());
  // The model gives up by itself after ten seconds. Waiting up to twenty lets a silent helper
  // appear as a wrong request below, and not as a pump that ran out of time.
  ASSERT_TRUE(pumpUntil(
      queue, [&] { return !std::holds_alternative<QuickLookSwitchModel::Waiting>(model->request()); }, 20));
  EXPECT_EQ(model->request(), QuickLookSwitchModel::Request(QuickLookSwitchModel::Done{QLSwitchRequest::off}));
  EXPECT_EQ(model->standing(), QuickLookSwitchModel::Standing::letterwisePreview);
  auto result = QLSwitchResultReader{container}.latest();
  ASSERT_TRUE(result && result->timing);
  // The time of pickup is read from the stored result, so the model must have written it back
  // after taking the answer.
  EXPECT_TRUE(result->timing->appPickedUpAt.has_value());
  ASSERT_EQ(timings.size(), 1u);
  EXPECT_TRUE(timings[0].starts_with("request=off launch_ms=")) << timings[0];
}

// A launch makes no shared folder: the watch for the helper's signal waits for the first order,
// which makes it, and then hears the signal.
TEST(LiveSignalTests, TheWatchStartsOnceTheFirstOrderMadeTheFolder) {
  ManualMainQueue queue;
  test::TempDir home;
  // Only works out where the folder would be; the check below confirms that nothing has been
  // created yet.
  const auto place = groupContainer::place(QLSwitch::groupID, home.path());
  ASSERT_TRUE(place);
  LiveQLResultSignal signal{queue, place};
  int heard = 0;
  signal.observe([&] { ++heard; });
  EXPECT_FALSE(signal.registered());
  EXPECT_FALSE(fs::exists(home.path() / "letterwise")) << "waiting made the folder";

  // The source calls the function when an order is put. By then the folder exists, so the signal
  // can start its watch, which it couldn't do at observe.
  QLSwitchResultSource source{QLSwitchResultReader{place}, [&] { signal.arm(); }};
  ASSERT_TRUE(source.put(QLSwitchOrder{"A1", QLSwitchRequest::status, systemNow()}));
  EXPECT_TRUE(signal.registered());
  ASSERT_TRUE(groupContainer::postSignal(*place, QLSwitch::resultNotification));
  // At least one call is enough; the test doesn't fix how often a single signal is heard.
  EXPECT_TRUE(pumpUntil(
      queue, [&] { return heard > 0; }, 10));
}

TEST_F(LiveSwitchTests, AHelperOthersCouldHaveChangedIsNotStarted) {
  test::TempDir folder;
  fs::path copy = folder.path() / "letterwise-qlswitch";
  fs::copy_file(LW_QLSWITCH_FAKE_HELPER, copy);
  // This is the helper that runs in the test above, now writable by the group. The failure is
  // there as soon as send returns, so the queue needn't run.
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_write, fs::perm_options::replace);
  auto model = makeModel(copy);
  model->send(QLSwitchRequest::off, test::click());
  ASSERT_TRUE(std::holds_alternative<QuickLookSwitchModel::Failed>(model->request()));
  EXPECT_EQ(std::get<QuickLookSwitchModel::Failed>(model->request()).failure.kind,
            QuickLookSwitchModel::Failure::Kind::notSigned);
}

}  // namespace
}  // namespace letterwise
