/*
 * Sorts paths on disk into folder, mbox package, mbox file or message, then checks how message
 * locations measure and compare themselves and which names lose their ending when shown. The
 * classification tests build real files, links and a pipe in a temporary directory, because the
 * answer depends on the file type, the extension and, for names without a listed extension, the
 * first bytes. Results are compared whole, so a package must also carry the path of its inner
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <unordered_set>

#include "LetterwiseKit/Mailbox/MessageLocation.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Mailbox/SourceNode.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

TEST(SourceKindTests, OfClassifiesFoldersPackagesAndFiles) {
  test::TempDir dir;
  auto archive = dir.folder("Archive.MBOX");
  // The regular file named mbox makes this folder a package. Inbox.mbox has no such file,
  // Nested.mbox has a folder of that name and Linking.mbox a symbolic link, so those three stay
  // plain folders.
  dir.write("Archive.MBOX/mbox", "From a\n");
  dir.folder("Inbox.mbox");
  dir.folder("Nested.mbox/mbox");
  // The inner file alone is not enough: the folder name has no mailbox extension, so mail is a
  // folder.
  dir.write("mail/mbox", "From a\n");
  fs::create_symlink(dir.path() / "mail" / "mbox", dir.path() / "Linked.mbox");
  dir.folder("Linking.mbox");
  fs::create_symlink(dir.path() / "mail" / "mbox", dir.path() / "Linking.mbox" / "mbox");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.mbox").c_str(), 0600), 0);

  // A listed extension settles a regular file without regard to its content, as X.MBX and X.EML
  // show. Otherwise the start decides, and "From " must match in case and in full. The name .mbox
  // needs its own care, since std::filesystem sees no extension in it. A link or pipe gives
  // nullopt despite its mailbox ending.
  const std::vector<std::pair<fs::path, std::optional<SourceKind>>> cases = {
      {archive, SourceKind::mboxPackage(archive / "mbox")},
      {dir.path() / "Inbox.mbox", SourceKind::folder()},
      {dir.path() / "Nested.mbox", SourceKind::folder()},
      {dir.path() / "mail", SourceKind::folder()},
      {dir.path() / "Linking.mbox", SourceKind::folder()},
      {dir.write("notes.txt", "From someone\n"), SourceKind::mboxFile()},
      {dir.write("lower.txt", "from someone\n"), SourceKind::message()},
      {dir.write("three", "Fro"), SourceKind::message()},
      {dir.write("empty", ""), SourceKind::message()},
      {dir.write("winmail.dat", "\x78\x9f\x3e\x22"), SourceKind::message()},
      {dir.write("X.MBX", "not read"), SourceKind::mboxFile()},
      {dir.write("X.EML", "From looks like a mailbox\n"), SourceKind::message()},
      {dir.write(".mbox", "x"), SourceKind::mboxFile()},
      {dir.path() / "missing.eml", std::nullopt},
      {dir.path() / "Linked.mbox", std::nullopt},
      {dir.path() / "pipe.mbox", std::nullopt},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(SourceKind::of(path), expected) << path;

  EXPECT_EQ(SourceKind::mboxExtensions(), (std::set<std::string>{"mbox", "mbx"}));
  EXPECT_EQ(SourceKind::messageExtensions(), (std::set<std::string>{"msg", "oft", "eml", "emlx", "mht", "mhtml"}));
}

TEST(SourceKindTests, UnreadableFileWithoutListedExtensionIsAMessage) {
  test::TempDir dir;
  auto file = dir.write("locked", "From a\n");
  // The content would make this an mbox file if it could be read, so the expected message is the
  // fallback for a failed read. A privileged user can read it regardless of the mode, hence the
  // skip below.
  fs::permissions(file, fs::perms::none);
  if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_EQ(SourceKind::of(file), SourceKind::message());
}

TEST(SourceKindTests, MessageLocationsCountCompareAndHashByValue) {
  test::TempDir dir;
  auto file = dir.write("a.mbox", std::string(300, 'x'));
  auto whole = MessageLocation::file(file);
  auto range = MessageLocation::mbox(file, 100, 250);
  EXPECT_EQ(range.byteCount(), 150);
  EXPECT_EQ(whole.byteCount(), 300);
  EXPECT_EQ(whole.url, range.url);
  // Both cover the same 300 bytes, yet a whole file and a range are different values.
  EXPECT_NE(whole, MessageLocation::mbox(file, 0, 300));
  EXPECT_NE(range, MessageLocation::mbox(file, 100, 251));
  EXPECT_NE(range, MessageLocation::mbox(file, 99, 250));
  EXPECT_EQ(range, MessageLocation::mbox(file, 100, 250));
  // Three entries go in, but the last equals range, so two remain.
  std::unordered_set<MessageLocation> set{whole, range, MessageLocation::mbox(file, 100, 250)};
  EXPECT_EQ(set.size(), 2u);
  EXPECT_EQ(std::hash<MessageLocation>{}(range), std::hash<MessageLocation>{}(MessageLocation::mbox(file, 100, 250)));
  // A range gets its size from its bounds, 250 - 100 = 150, and needs no file. A whole file's size
  // is looked up on disk when asked, so it is gone after the removal.
  fs::remove(file);
  EXPECT_EQ(whole.byteCount(), std::nullopt);
  EXPECT_EQ(range.byteCount(), 150);
}

TEST(SourceKindTests, DisplayNameDropsTheMailboxEnding) {
  struct Case {
    std::string name;
    SourceNode::Kind kind;
    std::string shown;
  };
  // Only a mailbox loses its ending, only .mbox counts, and case is ignored. A name that is
  // nothing but the ending is kept, since the row would otherwise have no text.
  const std::vector<Case> cases = {
      {"Inbox.mbox", SourceNode::Kind::mailbox, "Inbox"},
      {"Archive.MBOX", SourceNode::Kind::mailbox, "Archive"},
      {".mbox", SourceNode::Kind::mailbox, ".mbox"},
      {"é.mbox", SourceNode::Kind::mailbox, "é"},
      {"Inbox.mbx", SourceNode::Kind::mailbox, "Inbox.mbx"},
      {"Inbox.mbox", SourceNode::Kind::folder, "Inbox.mbox"},
      {"Old.mbox", SourceNode::Kind::message, "Old.mbox"},
  };
  for (const auto& c : cases) {
    SourceNode node{c.name, c.kind, "/x/" + c.name, std::nullopt, {}, 0};
    EXPECT_EQ(node.displayName(), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace letterwise
