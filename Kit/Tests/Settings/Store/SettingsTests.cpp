/*
 * Exercises the settings store on real files in a temporary folder, including damaged files,
 * links, foreign owners, full descriptor tables and competing processes. UserSettings reads and
 * writes one JSON object per domain, SettingsFile does the file work, and SettingsNotices keeps
 * the latest problem to tell the person about. Notices and the Logger's sink are shared by the
 * whole process, so tests reset them before they look and put the sink back afterwards. The last
 * two tests cover LiveManagedPreferences, which reads forced values and accepts a file on the
 * strength of its owner and permissions.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <boost/json.hpp>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <vector>

#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Settings/Store/SettingsFile.hpp"
#include "LetterwiseKit/Settings/Store/SettingsNotice.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

class SettingsTests : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lw-settings-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, so the path is taken from it
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path put(const std::string& name, const std::string& text, fs::perms perms = fs::perms(0644)) {
    fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary) << text;
    // Set explicitly after writing, because the mode of a new file depends on the process's umask.
    fs::permissions(file, perms);
    return file;
  }

  fs::path dir_;
};

TEST_F(SettingsTests, UserSettingsRoundTripThroughTheDomainFile) {
  // The folder does not exist yet; the first save creates it, open to its owner alone.
  UserSettings settings("app.letterwise.mac", dir_ / "letterwise");
  EXPECT_EQ(settings.value("LastBodyView"), std::nullopt);
  settings.set("LastBodyView", "original");
  settings.set("Count", 3);
  EXPECT_EQ(settings.string("LastBodyView"), "original");
  EXPECT_EQ(settings.string("Count"), std::nullopt);  // not a text

  // Another value over the same file sees the change; nothing is cached.
  UserSettings other("app.letterwise.mac", dir_ / "letterwise");
  EXPECT_EQ(other.value("Count"), boost::json::value(3));
  other.remove("LastBodyView");
  EXPECT_EQ(settings.value("LastBodyView"), std::nullopt);
  other.remove("Absent");

  EXPECT_EQ(settings.file(), dir_ / "letterwise" / "app.letterwise.mac.json");
  EXPECT_EQ(SettingsFile::read(settings.file()), (boost::json::object{{"Count", 3}}));
  EXPECT_EQ(fs::status(dir_ / "letterwise").permissions(), fs::perms::owner_all);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_ / "letterwise")) ++files;
  EXPECT_EQ(files, 1);  // no temporary file left beside it
}

TEST_F(SettingsTests, UnreadableOrMalformedFilesHoldNoSettings) {
  // Text after the closing brace voids the whole file. In the last case the leading blanks are
  // valid JSON, so it is the size alone that rules the file out.
  const std::string cases[] = {"{", "[1,2]",      "\"text\"",
                               "",  "{\"a\":1}{", std::string(SettingsFile::maxBytes + 1, ' ') + "{}"};
  for (const auto& text : cases) {
    put("d.json", text);
    EXPECT_EQ(UserSettings("d", dir_).value("a"), std::nullopt) << text.substr(0, 20);
  }
  put("d.json", "{\"a\":null,\"b\":false}");
  // A null counts as no value, while false is a value like others.
  EXPECT_EQ(UserSettings("d", dir_).value("a"), std::nullopt);
  EXPECT_EQ(UserSettings("d", dir_).value("b"), boost::json::value(false));

  fs::create_directory(dir_ / "folder.json");
  EXPECT_EQ(SettingsFile::read(dir_ / "folder.json"), std::nullopt);
  ASSERT_EQ(::mkfifo((dir_ / "pipe.json").c_str(), 0644), 0);
  EXPECT_EQ(SettingsFile::read(dir_ / "pipe.json"), std::nullopt);  // and does not wait for a writer
}

// Reads the raw bytes. A file that cannot be opened gives an empty string, not an error.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A hand edit that leaves one comma too many must cost the person nothing: the program runs on
// its defaults, says so once, and keeps the file until a save, which sets it aside first.
TEST_F(SettingsTests, AnUnreadableFileIsKeptAsItIsThenSetAsideBeforeASave) {
  struct Case {
    std::string text;
    std::string why;
  };
  const Case cases[] = {
      {"{\"RecentDocuments\":[\"/m/a.eml\"],\"OpenFilesIn\":\"newWindow\",}", "it is not valid JSON"},
      {"[1,2]", "it does not hold a JSON object"},
      {"", "it is not valid JSON"},
      {std::string(SettingsFile::maxBytes + 1, ' ') + "{}", "it is larger than 1 MB"},
  };
  for (const auto& c : cases) {
    SettingsNotices::reset();
    std::vector<LogRecord> logged;
    // The sink refers to a vector local to this round, so it has to be replaced before the round
    // ends.
    Logger::setSink([&](const LogRecord& record) { logged.push_back(record); });
    const fs::path file = put("app.letterwise.mac.json", c.text);
    UserSettings settings("app.letterwise.mac", dir_);
    settings.registerDefaults({{"OpenFilesIn", "sameWindow"}});
    EXPECT_EQ(settings.string("OpenFilesIn"), "sameWindow") << "the defaults, not the file";
    EXPECT_EQ(settings.value("RecentDocuments"), std::nullopt);
    // Removing a key has nothing to save when the file cannot be read, so it must not trigger the
    // setting aside that a save does.
    settings.remove("OpenFilesIn");
    EXPECT_EQ(contents(file), c.text) << "read and remove leave the file alone";

    auto told = SettingsNotices::latest();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->file, file);
    EXPECT_EQ(told->why, c.why);
    // Empty as long as the broken file is still in its place.
    EXPECT_FALSE(told->keptAs);
    EXPECT_NE(told->sentence().find(file.string()), std::string::npos) << told->sentence();
    // The file has been looked at several times by now, by two reads and a remove, but the notice
    // is logged once.
    ASSERT_EQ(logged.size(), 1u) << "said once, however often it is read";
    EXPECT_EQ(logged[0].subsystem, "app.letterwise.mac");
    EXPECT_EQ(logged[0].category, "settings");
    EXPECT_EQ(logged[0].text, told->sentence());

    settings.set("RecentDocuments", boost::json::array{"/m/b.eml"});
    // The name carries today's date, and the number is 1 because no other file has been set aside
    // today.
    const fs::path kept = SettingsFile::brokenName(file, std::time(nullptr), 1);
    EXPECT_EQ(contents(kept), c.text) << "set aside whole";
    // The new file holds just the saved key. Neither the registered default nor anything from the
    // broken file is written into it.
    EXPECT_EQ(SettingsFile::read(file), (boost::json::object{{"RecentDocuments", boost::json::array{"/m/b.eml"}}}));
    told = SettingsNotices::latest();
    ASSERT_TRUE(told && told->keptAs);
    EXPECT_EQ(*told->keptAs, kept);
    EXPECT_NE(told->sentence().find(kept.string()), std::string::npos) << told->sentence();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].text, told->sentence());
    Logger::setSink({});
    // Frees the name, so that the next round's file is again the first of the day.
    fs::remove(kept);
  }
}

TEST_F(SettingsTests, ABrokenFileSetAsideTwiceInADayKeepsBoth) {
  SettingsNotices::reset();
  Logger::setSink([](const LogRecord&) {});
  const fs::path file = put("d.json", "{first");
  UserSettings("d", dir_).set("a", 1);
  put("d.json", "{second");
  // The first name is taken, so this file gets the number 2 instead of replacing the earlier one.
  UserSettings("d", dir_).set("a", 2);
  Logger::setSink({});
  const auto now = std::time(nullptr);
  EXPECT_EQ(contents(SettingsFile::brokenName(file, now, 1)), "{first");
  EXPECT_EQ(contents(SettingsFile::brokenName(file, now, 2)), "{second");
  EXPECT_EQ(UserSettings("d", dir_).value("a"), boost::json::value(2));

  struct tm day {};
  // Months count from 0, so 2 is March. With tm_isdst at -1, mktime works out summer time itself,
  // and noon keeps the date clear of midnight.
  day.tm_year = 2024 - 1900, day.tm_mon = 2, day.tm_mday = 5, day.tm_hour = 12, day.tm_isdst = -1;
  const std::time_t noon = std::mktime(&day);
  EXPECT_EQ(SettingsFile::brokenName("/c/app.json", noon, 1), fs::path("/c/app.json.broken-2024-03-05"));
  // The first file of a day has no number at the end; later ones do.
  EXPECT_EQ(SettingsFile::brokenName("/c/app.json", noon, 3), fs::path("/c/app.json.broken-2024-03-05-3"));
}

TEST_F(SettingsTests, AFileNoOneMayReadIsKeptToo) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  SettingsNotices::reset();
  Logger::setSink([](const LogRecord&) {});
  const fs::path file = put("d.json", "{\"a\":1}", fs::perms::none);
  EXPECT_EQ(UserSettings("d", dir_).value("a"), std::nullopt);
  ASSERT_TRUE(SettingsNotices::latest());
  EXPECT_EQ(SettingsNotices::latest()->why, "permission denied");
  // Renaming needs rights to the folder, not to the file, so a file that cannot be read can still
  // be moved out of the way.
  UserSettings("d", dir_).set("b", 2);
  Logger::setSink({});
  EXPECT_TRUE(fs::exists(SettingsFile::brokenName(file, std::time(nullptr), 1)));
}

// Runs `body` in a child process and answers its exit status (0 when it returned true).
int inChild(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Sorted because a directory lists its entries in no particular order. Comparing the full list
// also reveals leftover lock or temporary files.
std::vector<fs::path> entries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename());
  std::sort(found.begin(), found.end());
  return found;
}

// A full descriptor table says nothing about the file: a save fails and says so, a read runs on
// the defaults, and the file, its values and its name stay as they were.
TEST_F(SettingsTests, NoDescriptorLeftLeavesTheFileAndItsValues) {
  const std::string text = R"({"Keep":"me","Count":3})";
  const fs::path file = put("d.json", text, fs::perms(0600));
  // No descriptor at all, then exactly one: the lock file's, so that the read is what fails.
  for (int spare : {0, 1}) {
    SCOPED_TRACE(spare);
    // The limit applies to the whole process, and an ordinary user cannot raise a lowered hard
    // limit again, so it is set in a child.
    const int status = inChild([&] {
      Logger::setSink([](const LogRecord&) {});
      SettingsNotices::reset();
      // dup returns the lowest free descriptor, and closing it frees that number again.
      const int lowest = ::dup(0);
      if (lowest < 0) return false;
      ::close(lowest);
      // The limit is one above the highest descriptor allowed. If the lowest free one is 3, a
      // limit of 3 leaves none to open and a limit of 4 leaves exactly descriptor 3.
      const rlimit limit{static_cast<rlim_t>(lowest + spare), static_cast<rlim_t>(lowest + spare)};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
      const UserSettings settings("d", dir_);
      // Checked just for the first round, since with one descriptor to spare a plain read can open
      // the file.
      if (spare == 0 && settings.value("Keep")) return false;  // not read, so the defaults
      try {
        settings.set("Count", 4);
        return false;
      } catch (const PlatformError&) {
      }
      const auto told = SettingsNotices::latest();
      // The notice must say that the file was left alone. Unlike a file that may not be read, this
      // one is not set aside, because the fault lies with the process and is likely to pass.
      return told && told->leftAlone && told->why == "too many open files" &&
             told->sentence().find("no setting is saved over it") != std::string::npos;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(contents(file), text);
    EXPECT_EQ(entries(dir_), std::vector<fs::path>{"d.json"}) << "nothing set aside, no lock file left";
  }
}

// Each process's read-modify-write waits for the other's, so neither loses the other's keys.
TEST_F(SettingsTests, TwoProcessesSettingAtOnceKeepEveryKey) {
  constexpr int keys = 60;
  std::vector<pid_t> children;
  // The prefixes keep the two processes' keys apart, a0 to a59 and b0 to b59, so a lost key can
  // only come from one save overwriting another.
  for (const char* prefix : {"a", "b"}) {
    const pid_t child = ::fork();
    if (child == 0) {
      Logger::setSink([](const LogRecord&) {});
      // The folder is missing at the start, so the two processes may also meet while creating it.
      const UserSettings settings("d", dir_ / "letterwise");
      try {
        for (int i = 0; i < keys; ++i) settings.set(prefix + std::to_string(i), i);
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto settings = SettingsFile::read(dir_ / "letterwise" / "d.json");
  ASSERT_TRUE(settings);
  // 2 * 60 = 120 keys. A process that wrote back an object read before the other's save would
  // leave fewer.
  EXPECT_EQ(settings->size(), 2u * keys);
  EXPECT_EQ(entries(dir_ / "letterwise"), std::vector<fs::path>{"d.json"});
}

// A settings file kept with a person's dotfiles and linked into place stays a link: a save
// writes the file it leads to, and a broken one is set aside beside its target.
TEST_F(SettingsTests, ASymbolicLinkSettingsFileKeepsItsLink) {
  Logger::setSink([](const LogRecord&) {});
  fs::create_directories(dir_ / "dotfiles" / "letterwise");
  fs::create_directories(dir_ / "config");
  const fs::path target = dir_ / "dotfiles" / "letterwise" / "d.json";
  std::ofstream(target) << R"({"Keep":1})";
  // A relative link, then a link to that link.
  fs::create_symlink("../dotfiles/letterwise/d.json", dir_ / "config" / "first.json");
  fs::create_symlink("first.json", dir_ / "config" / "d.json");
  const UserSettings settings("d", dir_ / "config");
  settings.set("Added", 2);
  settings.remove("Keep");
  EXPECT_TRUE(fs::is_symlink(dir_ / "config" / "d.json"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "config" / "first.json"));
  // Both changes arrived in the file at the end of the two links: the new key is there and the old
  // one is gone.
  EXPECT_EQ(SettingsFile::read(target), (boost::json::object{{"Added", 2}}));

  SettingsNotices::reset();
  std::ofstream(target) << "{broken";
  settings.set("Again", 3);
  EXPECT_TRUE(fs::is_symlink(dir_ / "config" / "d.json"));
  // The name is built from the target, so the broken file lands in the dotfiles folder and not
  // beside the link.
  EXPECT_EQ(contents(SettingsFile::brokenName(target, std::time(nullptr), 1)), "{broken");
  EXPECT_EQ(SettingsFile::read(target), (boost::json::object{{"Again", 3}}));

  // A link into no folder, and one that leads back to itself, are refused with a sentence.
  struct Case {
    std::string name;
    std::string leadsTo;
    std::string said;
  };
  const Case cases[] = {
      {"nowhere", "../missing/nowhere.json", "in a folder that isn’t there"},
      {"loop", "loop.json", "too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    fs::create_symlink(c.leadsTo, dir_ / "config" / (c.name + ".json"));
    try {
      UserSettings(c.name, dir_ / "config").set("a", 1);
      ADD_FAILURE() << c.name << " saved";
    } catch (const PlatformError& error) {
      EXPECT_NE(error.info.localizedDescription.find(c.said), std::string::npos) << error.info.localizedDescription;
    }
    // A refused save must not replace the link with a plain file, and it must not create the
    // folder the link points into.
    EXPECT_TRUE(fs::is_symlink(dir_ / "config" / (c.name + ".json")));
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  Logger::setSink({});
}

// Another user's file, or a file in another user's folder, is neither read nor replaced.
TEST_F(SettingsTests, AnotherUsersSettingsAreNotRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a file to another user";
  Logger::setSink([](const LogRecord&) {});
  const std::string text = R"({"a":1})";
  struct Case {
    fs::path chowned;
    std::string why;
  };
  fs::create_directories(dir_ / "own");
  fs::create_directories(dir_ / "theirs");
  // In the first row the file itself changes hands; in the second just its folder does, while the
  // file still belongs to the running user. Either is enough to refuse.
  const Case cases[] = {
      {dir_ / "own" / "d.json", "it belongs to another user"},
      {dir_ / "theirs", "its folder belongs to another user"},
  };
  for (const auto& c : cases) {
    const fs::path folder = c.chowned.filename() == "d.json" ? c.chowned.parent_path() : c.chowned;
    const fs::path file = folder / "d.json";
    // Written before the change of owner, so the file has its contents whichever of the two is
    // handed over.
    std::ofstream(file) << text;
    ASSERT_EQ(::chown(c.chowned.c_str(), 65534, 65534), 0);
    SettingsNotices::reset();
    const UserSettings settings("d", folder);
    EXPECT_EQ(settings.value("a"), std::nullopt) << c.why;
    ASSERT_TRUE(SettingsNotices::latest());
    EXPECT_EQ(SettingsNotices::latest()->why, c.why);
    // The test runs as root, which could replace the file, so the refusal comes from the ownership
    // rule and not from the system. A save reports it by throwing, whereas the remove below
    // returns quietly.
    EXPECT_THROW(settings.set("b", 2), PlatformError) << c.why;
    settings.remove("a");
    EXPECT_EQ(contents(file), text) << c.why;
    EXPECT_EQ(entries(folder), std::vector<fs::path>{"d.json"}) << c.why;
  }
  Logger::setSink({});
}

TEST_F(SettingsTests, RefusedWritesAndBadDomainsAreErrors) {
  // A plain file stands where the settings folder should be, so the folder cannot be created.
  put("blocker", "x");
  EXPECT_THROW(UserSettings("d", dir_ / "blocker").set("a", 1), PlatformError);
  // The domain becomes part of a file name, so a slash or a dot name could lead out of the
  // settings folder.
  for (const char* domain : {"", ".", "..", "../evil", "a/b"}) {
    EXPECT_THROW(UserSettings(domain, dir_), std::invalid_argument) << domain;
    EXPECT_FALSE(SettingsFile::isValidDomain(domain)) << domain;
  }
}

TEST_F(SettingsTests, DefaultFolderIsTheConfigHomeOrDotConfigInHome) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied at once, because setenv may invalidate the pointers from getenv. Later the pointers
  // serve only to tell an unset variable from an empty one.
  const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/ann", 1);
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(UserSettings::defaultFolder(), fs::path("/cfg/letterwise"));
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  // A relative XDG_CONFIG_HOME is ignored, since it would make the folder depend on the working
  // directory.
  EXPECT_EQ(UserSettings::defaultFolder(), fs::path("/home/ann/.config/letterwise"));
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserSettings::defaultFolder(), fs::path("/home/ann/.config/letterwise"));
  // A variable that was unset before is removed again, not left behind as an empty string.
  savedConfig ? ::setenv("XDG_CONFIG_HOME", config.c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

TEST_F(SettingsTests, ForcedSettingsKeepTheirTypes) {
  put("app.letterwise.mac.json", R"({"DefaultBodyView":"Original","DisableLinkOpening":1,"List":[1],"Off":null})");
  // The owner check is passed in because files made by the test belong to the current user, while
  // the standard check asks for root.
  const LiveManagedPreferences managed(dir_, [](uid_t owner) { return owner == ::getuid(); });
  EXPECT_EQ(managed.forcedValue("DefaultBodyView", "app.letterwise.mac"), boost::json::value("Original"));
  // The number stays a number and does not become true. The rules that decide whether a setting is
  // locked tell the two apart.
  EXPECT_EQ(managed.forcedValue("DisableLinkOpening", "app.letterwise.mac"), boost::json::value(1));
  EXPECT_EQ(managed.forcedValue("List", "app.letterwise.mac"), boost::json::parse("[1]"));
  EXPECT_EQ(managed.forcedValue("Off", "app.letterwise.mac"), std::nullopt);
  EXPECT_EQ(managed.forcedValue("Other", "app.letterwise.mac"), std::nullopt);
  // The longer domain has no file of its own and does not fall back to the shorter one.
  EXPECT_EQ(managed.forcedValue("DefaultBodyView", "app.letterwise.mac.quicklook"), std::nullopt);
  EXPECT_EQ(managed.forcedValue("DefaultBodyView", "../tmp/app.letterwise.mac"), std::nullopt);
}

TEST_F(SettingsTests, ForcedSettingsCountOnlyFromAnUntouchableFile) {
  const std::string forced = R"({"DisableLinkOpening":true})";
  auto ownedByMe = [](uid_t owner) { return owner == ::getuid(); };
  auto ownedBySomeoneElse = [](uid_t owner) { return owner != ::getuid(); };
  struct Case {
    std::string text;
    // The mode is tested as well as the owner: a file that its group or others could write does
    // not count, even with the right owner.
    fs::perms perms;
    LiveManagedPreferences::OwnerCheck owner;
    bool counts;
  };
  const Case cases[] = {
      {forced, fs::perms(0644), ownedByMe, true},
      {forced, fs::perms(0400), ownedByMe, true},
      {forced, fs::perms(0644), ownedBySomeoneElse, false},  // not the trusted owner
      {forced, fs::perms(0664), ownedByMe, false},           // the group could write it
      {forced, fs::perms(0646), ownedByMe, false},           // anyone could write it
      {"{\"DisableLinkOpening\":", fs::perms(0644), ownedByMe, false},
  };
  for (const auto& c : cases) {
    put("d.json", c.text, c.perms);
    const LiveManagedPreferences managed(dir_, c.owner);
    EXPECT_EQ(managed.forcedValue("DisableLinkOpening", "d").has_value(), c.counts)
        << c.text << " " << static_cast<int>(c.perms);
  }
  put("d.json", forced);
  // Without an owner check no file is accepted, although this one is valid and was accepted above.
  EXPECT_EQ(LiveManagedPreferences(dir_, nullptr).forcedValue("DisableLinkOpening", "d"), std::nullopt);
  // The standard check trusts root alone; only root can hand a file to another owner to see it.
  const LiveManagedPreferences standard(dir_, LiveManagedPreferences::ownedByRoot);
  // The file belongs to whoever runs the test, so it passes the standard check exactly when that
  // is root.
  EXPECT_EQ(standard.forcedValue("DisableLinkOpening", "d").has_value(), ::getuid() == 0);
  if (::getuid() == 0) {
    ASSERT_EQ(::chown((dir_ / "d.json").c_str(), 65534, 65534), 0);
    EXPECT_EQ(standard.forcedValue("DisableLinkOpening", "d"), std::nullopt);
  }
  EXPECT_EQ(LiveManagedPreferences::defaultFolder(), fs::path("/etc/letterwise/managed"));
}

}  // namespace
}  // namespace letterwise
