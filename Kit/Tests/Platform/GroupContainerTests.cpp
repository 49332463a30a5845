/*
 * Checks the private folder a group gets below the data folder, the empty signal files posted into
 * a folder, and the UUID strings. place only works out a path, existing looks for it without
 * making it, made creates it, and folder goes from name to usable folder in one call. A folder
 * that other users can enter or own is refused, as is anything that is not a real folder.
 * Temporary folders stand in for the data folder, and the one test that changes the environment
 * puts it back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "LetterwiseKit/Platform/AtomicFile.hpp"
#include "LetterwiseKit/Platform/GroupContainer.hpp"
#include "LetterwiseKit/Platform/Uuid.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view group = "Q4MT2KW7RB.app.letterwise.qlswitch";

mode_t modeOf(const fs::path& path) {
  // Zeroed so that a failed lstat yields mode 0, which no expectation here accepts.
  struct stat status {};
  ::lstat(path.c_str(), &status);
  // The mask drops the file type and keeps the permission bits, so a folder's 040700 becomes 0700.
  return status.st_mode & 07777;
}

TEST(GroupContainerTests, TheFolderIsMadePrivateBelowTheDataFolder) {
  test::TempDir home;
  auto folder = groupContainer::folder(group, home.path());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, home.path() / "letterwise" / "groups" / std::string(group));
  EXPECT_EQ(modeOf(*folder), 0700u);
  EXPECT_EQ(modeOf(home.path() / "letterwise"), 0700u);
  EXPECT_EQ(groupContainer::folder(group, home.path()), folder);  // already there

  // The name has to be a single path component; with .. the result would be the letterwise folder
  // itself.
  for (std::string_view bad : {"", ".", "..", "a/b"}) EXPECT_EQ(groupContainer::folder(bad, home.path()), std::nullopt);
}

TEST(GroupContainerTests, OnlyMakingMakesTheFolder) {
  test::TempDir home;
  const auto place = groupContainer::place(group, home.path());
  ASSERT_TRUE(place);
  EXPECT_EQ(*place, home.path() / "letterwise" / "groups" / std::string(group));
  EXPECT_EQ(groupContainer::existing(*place), std::nullopt);
  // Neither place nor existing may create even the topmost folder.
  EXPECT_FALSE(fs::exists(home.path() / "letterwise"));
  EXPECT_EQ(groupContainer::made(*place), place);
  EXPECT_EQ(groupContainer::existing(*place), place);
  EXPECT_EQ(groupContainer::place("a/b", home.path()), std::nullopt);
}

TEST(GroupContainerTests, NoFolderThatSomeoneElseCouldHavePlantedIn) {
  test::TempDir home;
  const fs::path groups = home.folder("letterwise/groups");
  const fs::path folder = groups / std::string(group);

  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0770);
  EXPECT_EQ(groupContainer::folder(group, home.path()), std::nullopt) << "open to its group";
  ::chmod(folder.c_str(), 0701);
  EXPECT_EQ(groupContainer::folder(group, home.path()), std::nullopt) << "open to others";
  ::chmod(folder.c_str(), 0700);
  EXPECT_TRUE(groupContainer::folder(group, home.path()).has_value());
  fs::remove(folder);

  const fs::path elsewhere = home.folder("elsewhere");
  ::chmod(elsewhere.c_str(), 0700);
  // The link's target is a private folder of this user, so the link itself is the only ground for
  // refusal.
  fs::create_directory_symlink(elsewhere, folder);
  EXPECT_EQ(groupContainer::folder(group, home.path()), std::nullopt) << "a symbolic link";
  fs::remove(folder);

  home.write(fs::path("letterwise/groups") / std::string(group), "a file");
  EXPECT_EQ(groupContainer::folder(group, home.path()), std::nullopt) << "a file";
  fs::remove(folder);

  // Giving a folder to another user takes root, so this case is skipped otherwise. The mode stays
  // 0700, which leaves the owner as the only difference.
  if (::geteuid() == 0) {
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_EQ(groupContainer::folder(group, home.path()), std::nullopt) << "another user's";
  }
}

TEST(GroupContainerTests, TheDataFolderComesFromTheEnvironmentUnlessRelative) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv; after this, saved
  // only tells whether the variable was set.
  const std::string kept = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/some/where", 1);
  EXPECT_EQ(groupContainer::dataHome(), fs::path("/some/where"));
  ::setenv("XDG_DATA_HOME", "relative/path", 1);
  // A relative value is ignored in favour of an absolute default that ends in share.
  EXPECT_EQ(groupContainer::dataHome().filename(), "share");
  EXPECT_TRUE(groupContainer::dataHome().is_absolute());
  if (saved)
    ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

TEST(GroupContainerTests, TheSignalReplacesAnEmptyFileAndLeavesNothingElse) {
  test::TempDir dir;
  dir.write("Q.result", "old");
  EXPECT_TRUE(groupContainer::postSignal(dir.path(), "Q.result"));
  EXPECT_EQ(fs::file_size(dir.path() / "Q.result"), 0u);
  EXPECT_EQ(modeOf(dir.path() / "Q.result"), 0600u);
  EXPECT_FALSE(groupContainer::postSignal(dir.path(), "a/b"));
  EXPECT_FALSE(groupContainer::postSignal(dir.path() / "missing", "Q.result"));
  EXPECT_FALSE(writeFileAtomically(dir.path() / "missing" / "x", "bytes"));
  // The listing shows that neither the replacement nor the failed posts left a temporary file
  // behind.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{"Q.result"});
}

TEST(GroupContainerTests, UuidsAreRandomAndOnlyTheirLongFormReads) {
  const std::string a = randomUuidString();
  const std::string b = randomUuidString();
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), 36u);
  // Index 14 is the first digit of the third group: 8 digits, a hyphen, 4 digits and a hyphen come
  // before it.
  EXPECT_EQ(a[14], '4');  // version 4: random
  EXPECT_TRUE(isUuidString(a));
  // Among these are 32 digits without hyphens, a G in place of a hex digit, one digit too many,
  // and a urn prefix.
  for (std::string_view text : {"abc", "", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
                                "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", "urn:uuid:E621E1F8-C36C-495A-93FC-0C247A3E"})
    EXPECT_FALSE(isUuidString(text)) << text;
}

}  // namespace
}  // namespace letterwise
