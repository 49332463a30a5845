/*
 * Drives the window router with fake windows, and the two opening settings with a settings store
 * in a temporary folder. The router gets its surroundings as functions: one makes a window, one
 * gives the stacking order, one presents, and one reads the setting. Each test arranges that
 * state, calls the router, and then looks at what the fakes recorded. Events run the other way,
 * from a window's callbacks through the router to its own. The settings tests check how stored and
 * forced values become a choice.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "LetterwiseKit/MailboxUI/MailboxWindows.hpp"
#include "LetterwiseKit/MailboxUI/OpenFilesIn.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// Records what the router asks of it and lets a test set the answers it gives back. The plain
// fields are the state behind the overrides, so a test can change hasRoots() or isIdle() without
// opening anything.
struct FakeWindow : MailboxWindows::Window {
  bool roots = false;
  bool idle = true;
  std::optional<MailboxWindows::Point> corner;
  bool centred = false;
  bool expanded = false;
  std::vector<std::vector<fs::path>> opened;

  const void* identity() const override { return this; }
  bool hasRoots() const override { return roots; }
  bool isIdle() const override { return idle; }
  std::optional<MailboxWindows::Point> topLeft() const override { return corner; }
  void moveTopLeft(MailboxWindows::Point point) override { corner = point; }
  // The fixed corner gives the cascade a known start, so the expected position of the next window
  // can be written as numbers.
  void centre() override {
    centred = true;
    corner = MailboxWindows::Point{400, 300};
  }
  void expandAllSections() override { expanded = true; }
  // Roots are set before onOpen runs, so a listener already sees a window that shows a source. The
  // callback is tested first because a window used without the router may have none.
  void open(const std::vector<fs::path>& paths, bool) override {
    opened.push_back(paths);
    roots = true;
    if (onOpen) onOpen();
  }
};

// Members are initialised in the order they are declared. The router comes last because it is
// given main, and its functions read the other members through this; it is also destroyed first,
// while they still exist.
struct Harness {
  ManualMainQueue main;
  OpenFilesIn setting = OpenFilesIn::currentWindow;
  std::vector<const void*> order;  // other windows first, as the application stacks them
  std::vector<std::shared_ptr<FakeWindow>> made;
  int presented = 0;
  MailboxWindows windows{[this] {
                           auto window = std::make_shared<FakeWindow>();
                           made.push_back(window);
                           return window;
                         },
                         [this] { return order; }, [this](MailboxWindows::Window&) { ++presented; },
                         [this] { return setting; }, main};

  // The cast is to a reference, so a window of another type throws std::bad_cast instead of giving
  // a null pointer.
  FakeWindow& fake(const std::shared_ptr<MailboxWindows::Window>& window) {
    return dynamic_cast<FakeWindow&>(*window);
  }

  // A new window that already shows a source.
  std::shared_ptr<MailboxWindows::Window> showingWindow() {
    // Roots are set by hand rather than through open(), which leaves the opened list empty and
    // lets a test count just its own opens.
    auto window = windows.newWindow();
    fake(window).roots = true;
    return window;
  }
};

TEST(MailboxWindowsTests, AnEmptyListMakesNoWindowAndCallsNothing) {
  Harness h;
  EXPECT_EQ(h.windows.open({}, false), nullptr);
  EXPECT_TRUE(h.made.empty());
  EXPECT_EQ(h.presented, 0);
}

TEST(MailboxWindowsTests, TheFirstWindowIsCentredAndTheSecondCascadesFromTheFront) {
  Harness h;
  auto first = h.windows.newWindow();
  EXPECT_TRUE(h.fake(first).centred);
  auto second = h.windows.newWindow();
  EXPECT_FALSE(h.fake(second).centred);
  // One cascade step is 22 points on both axes: (400, 300) becomes (422, 322). The stacking order
  // is empty here, so the front window is the newest one, which is the first.
  EXPECT_EQ(h.fake(second).corner, (MailboxWindows::Point{422, 322}));
  EXPECT_EQ(h.fake(first).corner, (MailboxWindows::Point{400, 300}));
  EXPECT_EQ(h.presented, 2);
  EXPECT_EQ(h.windows.all().size(), 2u);
}

TEST(MailboxWindowsTests, NewWindowSettingReusesAnIdleEmptyWindowAndMakesOneWhenTheOnlyWindowIsOpening) {
  test::TempDir folder;
  auto a = folder.write("a.eml", "Subject: a\r\n\r\nA\r\n");
  auto b = folder.write("b.eml", "Subject: b\r\n\r\nB\r\n");
  Harness h;
  h.setting = OpenFilesIn::newWindow;
  auto empty = h.windows.newWindow();
  // The window has no roots and is idle, so it is used although the setting asks for a new one.
  // The fake's open() then sets its roots, which is why the next open makes a second window.
  EXPECT_EQ(h.windows.open({a}, false), empty);
  EXPECT_EQ(h.made.size(), 1u);

  // The window now shows a source: a new one.
  auto second = h.windows.open({b}, false);
  EXPECT_NE(second, empty);
  EXPECT_EQ(h.made.size(), 2u);

  Harness opening;
  opening.setting = OpenFilesIn::newWindow;
  auto only = opening.windows.newWindow();
  // Having no roots is not enough for reuse. Without the idle check, a second open would land in a
  // window whose first source is still on its way.
  opening.fake(only).idle = false;  // still opening a source, though it has no root yet
  EXPECT_NE(opening.windows.open({a}, false), only);
  EXPECT_EQ(opening.made.size(), 2u);
}

TEST(MailboxWindowsTests, CurrentWindowSettingOpensInTheFrontMailboxWindowOrTheNewest) {
  test::TempDir folder;
  auto a = folder.write("a.eml", "Subject: a\r\n\r\nA\r\n");
  Harness h;
  auto first = h.showingWindow();
  auto second = h.showingWindow();

  // The address of a local int stands for a window the router does not know. The order holds bare
  // identities, so any distinct address will do, and front() has to skip it to reach first.
  int settingsWindow = 0;
  h.order = {&settingsWindow, first.get(), second.get()};
  EXPECT_EQ(h.windows.front(), first);
  EXPECT_EQ(h.windows.open({a}, false), first);
  EXPECT_EQ(h.fake(first).opened.size(), 1u);

  // Only windows that are not mailbox windows in front: the newest.
  h.order = {&settingsWindow};
  // With no known window in the order, the choice falls to second, the last one made, and no third
  // window appears.
  EXPECT_EQ(h.windows.open({a}, true), second);
  EXPECT_EQ(h.made.size(), 2u);
}

TEST(MailboxWindowsTests, OneMessageFileIntoAnEmptyWindowOpensEverySection) {
  test::TempDir folder;
  auto a = folder.write("a.eml", "Subject: a\r\n\r\nA\r\n");
  auto b = folder.write("b.eml", "Subject: b\r\n\r\nB\r\n");
  auto box = folder.write("in.mbox", "From x\r\nSubject: a\r\n\r\nA\r\n");

  // Expansion needs three things at once: a single path, a window without roots beforehand, and an
  // existing message file. Each row after the first breaks one of them.
  struct Case {
    std::vector<fs::path> paths;
    bool windowHasRoots;
    bool expands;
  };
  const std::vector<Case> cases{
      {{a}, false, true},
      {{a, b}, false, false},
      {{a}, true, false},
      {{box}, false, false},
      {{folder.path()}, false, false},
      {{folder.path() / "missing.eml"}, false, false},
  };
  for (const auto& c : cases) {
    // A fresh harness for each case keeps the roots and the expanded flag of one case out of the
    // next.
    Harness h;
    auto window = h.windows.newWindow();
    h.fake(window).roots = c.windowHasRoots;
    h.windows.open(c.paths, false);
    EXPECT_EQ(h.fake(window).expanded, c.expands) << c.paths.front();
    // The paths arrive in one call as one list, whether or not the sections expand.
    EXPECT_EQ(h.fake(window).opened, std::vector<std::vector<fs::path>>{c.paths});
  }
}

TEST(MailboxWindowsTests, OpeningPresentsTheTargetAndReportsThroughTheRegistry) {
  test::TempDir folder;
  auto a = folder.write("a.eml", "Subject: a\r\n\r\nA\r\n");
  Harness h;
  int opens = 0;
  MailboxWindows::Window* shown = nullptr;
  // Set before open(), because the fake reports its open from within that call.
  h.windows.onOpen = [&] { ++opens; };
  h.windows.onReaderShown = [&](MailboxWindows::Window& window) { shown = &window; };
  auto window = h.windows.open({a}, false);
  // Once when made, once after the open.
  EXPECT_EQ(h.presented, 2);
  EXPECT_EQ(opens, 1);
  // The window's callback takes no argument; the router adds which window it came from.
  window->onReaderShown();
  EXPECT_EQ(shown, window.get());
}

TEST(MailboxWindowsTests, AClosedWindowLeavesTheListAndIsLetGoLater) {
  test::TempDir folder;
  auto a = folder.write("a.eml", "Subject: a\r\n\r\nA\r\n");
  Harness h;
  auto first = h.showingWindow();
  auto second = h.showingWindow();
  // The order still names the closed window in front, as it may just after a close. The last open
  // below must pass over that stale entry and use first.
  h.order = {second.get(), first.get()};
  std::weak_ptr<MailboxWindows::Window> gone = second;
  second->onClose();
  second.reset();
  // The harness keeps its own reference to each window it made. Dropping it, after the local one,
  // leaves the router's pending release as the last owner; otherwise the weak pointer could not
  // expire.
  h.made.pop_back();
  EXPECT_EQ(h.windows.all(), std::vector<std::shared_ptr<MailboxWindows::Window>>{first});
  // Still alive until the main queue turns: its close is still on the stack.
  EXPECT_FALSE(gone.expired());
  // Running the queue drops the last reference. Releasing the window inside onClose would destroy
  // the object whose callback is still running.
  h.main.runPending();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(h.windows.open({a}, false), first);
}

TEST(MailboxWindowsTests, CallbacksOfAWindowDoNothingOnceTheRouterIsGone) {
  ManualMainQueue main;
  std::shared_ptr<MailboxWindows::Window> kept;
  {
    // The router lives in an inner scope and ends before the window does, so the window's
    // callbacks outlive what they report to. They must notice this and do nothing; the queue is
    // declared outside and outlives both.
    MailboxWindows windows([] { return std::make_shared<FakeWindow>(); }, [] { return std::vector<const void*>{}; },
                           [](MailboxWindows::Window&) {}, [] { return OpenFilesIn::currentWindow; }, main);
    windows.onOpen = [] { FAIL(); };
    kept = windows.newWindow();
  }
  kept->onClose();
  kept->onOpen();
  kept->onReaderShown();
}

// Stands in for the reader of managed preferences. It answers for one domain only, so a caller
// that passes another domain sees no forced value.
struct ForcedValues : ManagedPreferenceReader {
  boost::json::object values;
  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const override {
    if (domain != "app.letterwise.mac") return std::nullopt;
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->value();
  }
};

TEST(OpenFilesInTests, OnlyExactlyNewWindowReadsAsANewWindow) {
  test::TempDir folder;
  UserSettings defaults("app.letterwise.mac", folder.path());
  EXPECT_EQ(OpenFilesInSetting::stored(defaults), OpenFilesIn::currentWindow);
  // The match is exact: different case, an unknown word, a boolean, or an array holding the right
  // word all fall back to the current window.
  const std::vector<std::pair<boost::json::value, OpenFilesIn>> cases{
      {"newWindow", OpenFilesIn::newWindow},     {"currentWindow", OpenFilesIn::currentWindow},
      {"bogus", OpenFilesIn::currentWindow},     {"NewWindow", OpenFilesIn::currentWindow},
      {true, OpenFilesIn::currentWindow},        {boost::json::array{"newWindow"}, OpenFilesIn::currentWindow},
  };
  for (const auto& [value, expected] : cases) {
    defaults.set("OpenFilesIn", value);
    EXPECT_EQ(OpenFilesInSetting::stored(defaults), expected) << boost::json::serialize(value);
  }
  OpenFilesInSetting::store(OpenFilesIn::newWindow, defaults);
  EXPECT_EQ(defaults.string("OpenFilesIn"), "newWindow");
  EXPECT_EQ(title(OpenFilesIn::currentWindow), "Current window");
  EXPECT_EQ(title(OpenFilesIn::newWindow), "New window");
  EXPECT_EQ(allCases<OpenFilesIn>(), (std::array{OpenFilesIn::currentWindow, OpenFilesIn::newWindow}));
}

TEST(OpenFilesInTests, AForcedValueDecidesBeforeTheUsersOwn) {
  test::TempDir folder;
  UserSettings defaults("app.letterwise.mac", folder.path());
  defaults.set("OpenFilesIn", "newWindow");
  defaults.set("OpenFolderIncludesSubfolders", true);
  ForcedValues forced;
  // The reader has no entries yet, so the user's own values come through.
  EXPECT_EQ(OpenFilesInSetting::stored(defaults, &forced), OpenFilesIn::newWindow);
  EXPECT_TRUE(OpenFolderSetting::includesSubfolders(defaults, &forced));

  // An unknown forced word gives the default and not the user's "newWindow": once a forced value
  // exists, the stored one is not consulted.
  forced.values["OpenFilesIn"] = "somewhere";
  forced.values["OpenFolderIncludesSubfolders"] = false;
  EXPECT_EQ(OpenFilesInSetting::stored(defaults, &forced), OpenFilesIn::currentWindow);
  EXPECT_FALSE(OpenFolderSetting::includesSubfolders(defaults, &forced));
}

TEST(OpenFilesInTests, SubfoldersAreIncludedOnlyForABooleanTrue) {
  test::TempDir folder;
  UserSettings defaults("app.letterwise.mac", folder.path());
  EXPECT_FALSE(OpenFolderSetting::includesSubfolders(defaults));
  // Neither the text "true" nor the number 1 is converted; the value must have the JSON boolean
  // type.
  defaults.set("OpenFolderIncludesSubfolders", "true");
  EXPECT_FALSE(OpenFolderSetting::includesSubfolders(defaults));
  defaults.set("OpenFolderIncludesSubfolders", 1);
  EXPECT_FALSE(OpenFolderSetting::includesSubfolders(defaults));
  defaults.set("OpenFolderIncludesSubfolders", true);
  EXPECT_TRUE(OpenFolderSetting::includesSubfolders(defaults));
}

}  // namespace
}  // namespace letterwise
