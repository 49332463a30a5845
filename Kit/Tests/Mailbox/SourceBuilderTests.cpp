/*
 * Lays out files, packages, links and folder trees in a temporary directory and checks the tree
 * that SourceBuilder::build makes of them. The result is a flat list of nodes linked by index, a
 * list of messages that each point to a node, notices for what was left out, and a failure when
 * there is nothing to show. The helpers turn nodes and messages into short strings, so a test can
 * compare a whole tree at once. Tests lower limits_ before calling build to reach a cap with few
 * files. The locale is pinned because the texts hold grouped numbers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = SourceNode::Kind;

std::string mbox(int messages) {
  std::string text;
  for (int i = 0; i < messages; ++i) text += "From a\nSubject: x\n\nbody\n";  // 24 bytes each
  return text;
}

class SourceBuilderTests : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = locale::current();
    locale::setCurrent("en_US");
  }
  void TearDown() override { locale::setCurrent(saved_); }

  // Reads limits_ at the time of the call, so a test can change a limit between two builds of the
  // same item.
  BuiltSource build(const fs::path& item, bool subfolders = false) {
    return SourceBuilder::build(item, subfolders, limits_);
  }

  // Each node as "name kind depth parent", indented by depth.
  std::vector<std::string> nodes(const BuiltSource& built) {
    std::vector<std::string> out;
    for (const auto& node : built.nodes) {
      out.push_back(std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + node.name + " " +
                    std::string(toString(node.kind)) + " " + (node.parent ? std::to_string(*node.parent) : "-"));
    }
    return out;
  }

  // Each message as "path below the folder@node", with the range for mbox locations.
  std::vector<std::string> messages(const BuiltSource& built) {
    std::vector<std::string> out;
    for (const auto& message : built.messages) {
      std::string line = message.location.url.lexically_relative(dir_.path()).string();
      if (message.location.kind == MessageLocation::Case::mbox)
        line += "[" + std::to_string(message.location.start) + "," + std::to_string(message.location.end) + ")";
      out.push_back(line + "@" + std::to_string(message.node));
    }
    return out;
  }

  // Children lists must agree with parents, in node order.
  void expectConsistent(const BuiltSource& built) {
    for (std::size_t i = 0; i < built.nodes.size(); ++i) {
      for (auto child : built.nodes[i].children) {
        // Guards the indexing below; a negative index becomes a huge number in the cast and fails
        // here too. ASSERT returns from this helper alone, so the calling test goes on.
        ASSERT_LT(static_cast<std::size_t>(child), built.nodes.size());
        EXPECT_EQ(built.nodes[static_cast<std::size_t>(child)].parent, static_cast<std::int64_t>(i));
        EXPECT_EQ(built.nodes[static_cast<std::size_t>(child)].depth, built.nodes[i].depth + 1);
      }
    }
  }

  test::TempDir dir_;
  MailboxLimits limits_ = MailboxLimits::standard();
  std::string saved_;
};

TEST_F(SourceBuilderTests, SingleItems) {
  auto missing = build(dir_.path() / "nothing.eml");
  EXPECT_TRUE(missing.nodes.empty());
  EXPECT_TRUE(missing.messages.empty());
  // Nothing at the path is said as such, not as a file of the wrong kind.
  EXPECT_EQ(missing.failure,
            "Letterwise can’t find “nothing.eml”. Nothing is at that path: it may have been moved, renamed or "
            "deleted, or its name mistyped.");
  // A named pipe exists but is neither a file nor a folder, so it gets the other message, which
  // lists what can be opened.
  ASSERT_EQ(::mkfifo((dir_.path() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(build(dir_.path() / "pipe").failure,
            "Letterwise can’t open “pipe”. It isn’t an email file, a mailbox or a folder. Letterwise reads "
            "Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an Apple Mail "
            "folder), and folders of them.");

  // The content isn't checked at this stage: the name makes it a message, and it is listed without
  // a failure.
  auto message = build(dir_.write("junk.msg", "not a message at all"));
  EXPECT_EQ(nodes(message), std::vector<std::string>{"junk.msg message -"});
  EXPECT_EQ(messages(message), std::vector<std::string>{"junk.msg@0"});
  EXPECT_FALSE(message.failure);

  auto empty = build(dir_.write("empty.mbox", ""));
  EXPECT_EQ(nodes(empty), std::vector<std::string>{"empty.mbox mailbox -"});
  EXPECT_TRUE(empty.messages.empty());
  EXPECT_TRUE(empty.notices.empty());
  EXPECT_EQ(empty.failure, "“empty.mbox” has no emails in it. The mailbox is empty, or it isn’t in a format "
                           "Letterwise reads (mbox).");

  // With no extension to go by, the file counts as a mailbox for its content. Each message is
  // "From a\n" and "x\n", 7 + 2 = 9 bytes.
  auto notes = build(dir_.write("notes", "From a\nx\nFrom b\ny\n"));
  EXPECT_EQ(messages(notes), (std::vector<std::string>{"notes[0,9)@0", "notes[9,18)@0"}));
  // The system refuses a trailing slash after a regular file, so the path has to be tidied before
  // the file is looked up.
  EXPECT_EQ(build(dir_.path() / "notes/").nodes, notes.nodes);
}

TEST_F(SourceBuilderTests, MailboxOverTheLimitListsTheFirstMessagesWithANotice) {
  auto big = build(dir_.write("big.mbox", mbox(50'001)));
  EXPECT_EQ(big.messages.size(), 50'000u);
  EXPECT_EQ(big.notices, std::vector<std::string>{"Showing the first 50,000 emails in “big.mbox”. It holds more than "
                                                  "Letterwise lists from one mailbox, so the rest aren’t shown."});
  // The last listed message stops at the next separator and doesn't take in the unlisted rest: it
  // runs from 49,999 × 24 = 1,199,976 to 1,200,000.
  EXPECT_EQ(big.messages.back().location.end, big.messages.back().location.start + 24);
  EXPECT_FALSE(big.failure);
}

TEST_F(SourceBuilderTests, MailboxPastTheScanCapListsWhatItsFirstBytesHoldWithANotice) {
  limits_.maxMailboxBytes = 60;  // two and a half messages of 24 bytes
  auto big = build(dir_.write("big.mbox", mbox(5)));
  // The third message is listed although the cap cuts it to 12 bytes, so a range can end in the
  // middle of a message. The file has 5 × 24 = 120 bytes, which leaves 60 unread.
  EXPECT_EQ(messages(big), (std::vector<std::string>{"big.mbox[0,24)@0", "big.mbox[24,48)@0", "big.mbox[48,60)@0"}));
  EXPECT_EQ(big.notices, std::vector<std::string>{"Showing the 3 emails in the first 60 bytes of “big.mbox”. It is "
                                                  "larger than Letterwise reads from one mailbox, so the last 60 bytes "
                                                  "weren’t read."});
  EXPECT_FALSE(big.failure);
  // A cap equal to the file's size leaves nothing unread, so there is no notice.
  limits_.maxMailboxBytes = 120;
  EXPECT_TRUE(build(dir_.path() / "big.mbox").notices.empty());
  EXPECT_EQ(MailboxLimits::standard().maxMailboxBytes, std::int64_t{4} << 30);
}

TEST_F(SourceBuilderTests, PackageListsItsInnerFileUnderThePackage) {
  // With a limit of one, the second message is dropped and a notice appears, which shows whose
  // name it quotes: the package's, as in the node. The message's location still has to point to
  // the inner file, where the byte range applies.
  limits_.maxMessagesPerSource = 1;
  auto package = dir_.folder("Inbox.mbox");
  dir_.write("Inbox.mbox/mbox", mbox(2));
  auto built = build(package);
  ASSERT_EQ(built.nodes.size(), 1u);
  EXPECT_EQ(built.nodes[0].kind, Kind::mailbox);
  EXPECT_EQ(built.nodes[0].url, package);
  EXPECT_EQ(messages(built), std::vector<std::string>{"Inbox.mbox/mbox[0,24)@0"});
  ASSERT_EQ(built.notices.size(), 1u);
  EXPECT_TRUE(built.notices[0].starts_with("Showing the first 1 emails in “Inbox.mbox”.")) << built.notices[0];
}

TEST_F(SourceBuilderTests, UnreadableMailboxGivesANoticeWithItsDetail) {
  auto file = dir_.write("locked.mbox", mbox(1));
  fs::permissions(file, fs::perms::none);
  // The superuser can read the file in spite of its permissions, so the case can't be set up for
  // that user.
  if (::access(file.c_str(), R_OK) == 0) GTEST_SKIP() << "permissions do not bind this user";
  auto built = build(file);
  EXPECT_EQ(nodes(built), std::vector<std::string>{"locked.mbox mailbox -"});
  EXPECT_EQ(built.notices, std::vector<std::string>{"“locked.mbox” couldn’t be opened. The system didn’t let Letterwise "
                                                    "read it, or it changed while it was being opened. Open it again "
                                                    "to try once more."});
  // The detail carries the file's full path, while the notice shown to the user has just its name.
  ASSERT_EQ(built.noticeDetails.size(), 1u);
  EXPECT_TRUE(built.noticeDetails[0].starts_with(file.string() + ": ")) << built.noticeDetails[0];
  // The notice doesn't replace the failure: the mailbox keeps its node but gives no messages, so
  // both are set.
  EXPECT_TRUE(built.failure->starts_with("“locked.mbox” has no emails in it."));
}

TEST_F(SourceBuilderTests, EmptyAndUnlistableFoldersFailByTheSubfolderSetting) {
  auto empty = dir_.folder("Empty");
  const std::string off =
      "“Empty” has no emails Letterwise can open. It has no mailboxes, and no .msg or .eml files directly inside it. "
      "To look for .msg and .eml files in the folders inside it too, turn on Include subfolders in Settings ▸ "
      "General, then open it again.";
  const std::string on =
      "“Empty” has no emails Letterwise can open. Neither it nor the folders inside it have .msg, .eml or .mbox files.";
  EXPECT_EQ(build(empty, false).failure, off);
  EXPECT_EQ(build(empty, true).failure, on);
  // The opened folder keeps its node even when nothing is found in it; empty folders are pruned
  // below the root.
  EXPECT_EQ(nodes(build(empty)), std::vector<std::string>{"Empty folder -"});
}

// A folder's name is quoted as every name is written: its line break, escape and override
// labelled, so no notice or failure carries them raw to a terminal or a window.
TEST_F(SourceBuilderTests, NoticesLabelTheNamesTheyQuote) {
  struct Case {
    std::string name;
    std::string quoted;
  };
  const std::vector<Case> cases{
      {"a\nb", "“a⟨U+000A⟩b”"},
      {"\x1B[31mred", "“⟨U+001B⟩[31mred”"},
      {"\x1B]0;title\x07", "“⟨U+001B⟩]0;title⟨U+0007⟩”"},
      {"x\u202Egpj\u2066", "“x⟨U+202E⟩gpj⟨U+2066⟩”"},
  };
  for (const auto& c : cases) {
    const auto built = build(dir_.folder(c.name), true);
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(built.failure) << c.name;
    EXPECT_TRUE(built.failure->starts_with(c.quoted + " has no emails")) << *built.failure;
  }
}

TEST_F(SourceBuilderTests, LooseMessagesOfSubfoldersOnlyWithTheSetting) {
  auto top = dir_.folder("Top");
  dir_.write("Top/Sub/a.eml", "x");
  // Without the setting, Sub has nothing to list and gets no node, and the failure is the one that
  // explains the setting. With it, Sub becomes node 1 and the message points there instead of to
  // the root.
  auto off = build(top, false);
  EXPECT_EQ(nodes(off), std::vector<std::string>{"Top folder -"});
  EXPECT_TRUE(off.failure->starts_with("“Top” has no emails Letterwise can open. It has no mailboxes"));
  auto on = build(top, true);
  EXPECT_EQ(nodes(on), (std::vector<std::string>{"Top folder -", "  Sub folder 0"}));
  EXPECT_EQ(messages(on), std::vector<std::string>{"Top/Sub/a.eml@1"});
  EXPECT_FALSE(on.failure);
}

TEST_F(SourceBuilderTests, FolderTreeInDisplayOrderWithEmptyFoldersPruned) {
  auto top = dir_.folder("Top");
  dir_.write("Top/a.eml", "x");
  dir_.write("Top/B.mbox/mbox", mbox(2));
  dir_.write("Top/C/d.mbox", mbox(1));
  dir_.write("Top/C/skipped.eml", "x");
  dir_.folder("Top/E");
  dir_.write("Top/F/empty.mbox", "");
  dir_.write("Top/10.eml", "x");
  dir_.write("Top/2.eml", "x");
  dir_.write("Top/b.EML", "x");
  // In a folder the name decides, so this file isn't taken for a mailbox although it starts like
  // one; the file "notes" opened directly above was.
  dir_.write("Top/readme.txt", "From a\n");
  dir_.write("Top/.hidden.eml", "x");
  // Names sort without regard to case and with numbers by value, so 2 comes before 10 and b.EML
  // after a.eml. The root's loose messages come before those of its mailboxes. E has nothing in it
  // and is pruned, while F stays because an empty mailbox is still a node. skipped.eml is a loose
  // message of a subfolder, which this build leaves out.
  auto built = build(top);
  EXPECT_EQ(nodes(built), (std::vector<std::string>{"Top folder -", "  B.mbox mailbox 0", "  C folder 0",
                                                    "    d.mbox mailbox 2", "  F folder 0", "    empty.mbox mailbox 4"}));
  EXPECT_EQ(messages(built),
            (std::vector<std::string>{"Top/2.eml@0", "Top/10.eml@0", "Top/a.eml@0", "Top/b.EML@0",
                                      "Top/B.mbox/mbox[0,24)@1", "Top/B.mbox/mbox[24,48)@1", "Top/C/d.mbox[0,24)@3"}));
  // Nodes 3 and 5 are missing here because they belong to C and F.
  EXPECT_EQ(built.nodes[0].children, (std::vector<std::int64_t>{1, 2, 4}));
  EXPECT_EQ(built.nodes[1].url, top / "B.mbox");
  EXPECT_TRUE(built.notices.empty());
  EXPECT_FALSE(built.failure);
  expectConsistent(built);
}

TEST_F(SourceBuilderTests, LinksAndSpecialFilesAreNeverFollowed) {
  auto top = dir_.folder("Top");
  auto outside = dir_.folder("Outside");
  dir_.write("Outside/far.mbox", mbox(1));
  dir_.write("Outside/far.eml", "x");
  fs::create_symlink(outside, top / "link");
  fs::create_symlink(outside / "far.mbox", top / "near.mbox");
  fs::create_symlink(outside / "far.eml", top / "near.eml");
  // Opening a pipe to read would block until something writes to it, so a walk that opened one
  // would hang here.
  ASSERT_EQ(::mkfifo((top / "pipe.mbox").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((top / "pipe.eml").c_str(), 0600), 0);
  dir_.write("Top/real.eml", "x");
  // Top has exactly six entries. Going through the linked folder would add far.mbox and far.eml,
  // pass the budget and give a notice.
  limits_.maxFolderEntriesVisited = 6;  // every entry counts, links and pipes too
  auto built = build(top, true);
  EXPECT_EQ(nodes(built), std::vector<std::string>{"Top folder -"});
  EXPECT_EQ(messages(built), std::vector<std::string>{"Top/real.eml@0"});
  EXPECT_TRUE(built.notices.empty());
}

// An item opened through a symbolic link, ".", ".." or a path that climbs is the item it
// names, listed and named as that item.
TEST_F(SourceBuilderTests, AnOpenedPathIsResolvedToWhatItNames) {
  auto outside = dir_.folder("Outside");
  dir_.write("Outside/far.mbox", mbox(2));
  dir_.write("Outside/far.eml", "x");
  // The links have other names than their targets, so the node names show which of the two was
  // used.
  fs::create_symlink(outside, dir_.path() / "Opened");
  fs::create_symlink(outside / "far.mbox", dir_.path() / "box.mbox");
  fs::create_symlink(outside / "far.eml", dir_.path() / "message.eml");
  auto folder = build(dir_.path() / "Opened");
  EXPECT_FALSE(folder.failure);
  EXPECT_EQ(nodes(folder), (std::vector<std::string>{"Outside folder -", "  far.mbox mailbox 0"}));
  EXPECT_EQ(folder.nodes[0].url, fs::canonical(outside));
  // Two messages come from the mailbox and one is the loose far.eml.
  EXPECT_EQ(folder.messages.size(), 3u);
  auto box = build(dir_.path() / "box.mbox");
  EXPECT_EQ(nodes(box), std::vector<std::string>{"far.mbox mailbox -"});
  EXPECT_EQ(box.messages.size(), 2u);
  auto message = build(dir_.path() / "message.eml");
  EXPECT_EQ(message.messages.size(), 1u);
  EXPECT_EQ(message.messages[0].location.url, fs::canonical(outside / "far.eml"));
  EXPECT_EQ(nodes(build(outside / "." / ".." / "Outside" / ".")), nodes(folder));

  // A Takeout export opened from inside it, as ".".
  dir_.write("Takeout/Mail/All mail.mbox", mbox(1));
  // The working directory belongs to the whole process, so it is put back right after the build,
  // before any check. The name "Takeout" isn't in the path ".", so the export is recognised only
  // if the path is resolved first; its one mailbox then becomes the root.
  const fs::path here = fs::current_path();
  fs::current_path(dir_.path() / "Takeout");
  auto takeout = build(".");
  fs::current_path(here);
  EXPECT_EQ(nodes(takeout), std::vector<std::string>{"All mail.mbox mailbox -"});
  EXPECT_EQ(takeout.messages.size(), 1u);
  EXPECT_TRUE(takeout.notices.empty());
}

TEST_F(SourceBuilderTests, EntryBudgetCountsEveryListedEntryButHiddenOnes) {
  auto top = dir_.folder("Top");
  for (const char* name : {"a.eml", "b.txt", "c.eml", "D/e.eml", ".x.eml", ".y/z.eml"}) dir_.write(fs::path("Top") / name, "x");
  limits_.maxFolderEntriesVisited = 5;  // a.eml b.txt c.eml D D/e.eml
  auto exact = build(top, true);
  EXPECT_TRUE(exact.notices.empty());
  EXPECT_EQ(exact.messages.size(), 3u);

  // This is the sixth entry, one over the budget. What was found up to then is kept, and the
  // notice says the list may be incomplete.
  dir_.write("Top/D/f.eml", "x");
  auto over = build(top, true);
  EXPECT_EQ(over.messages.size(), 3u);
  EXPECT_EQ(over.notices, std::vector<std::string>{"Letterwise stopped looking through “Top” after 5 files and "
                                                   "folders, so some emails may be missing. Open a folder inside it to "
                                                   "see the rest."});
  limits_.maxFolderEntriesVisited = 3;  // D is never listed, so it leaves no node
  auto early = build(top, true);
  EXPECT_EQ(nodes(early), std::vector<std::string>{"Top folder -"});
  EXPECT_EQ(messages(early), (std::vector<std::string>{"Top/a.eml@0", "Top/c.eml@0"}));
}

TEST_F(SourceBuilderTests, LooseMessageCapTakesTheShallowestFirstAndTheWalkGoesOn) {
  auto top = dir_.folder("Top");
  for (const char* name : {"1.eml", "2.eml", "3.eml", "4.eml", "z.mbox"}) dir_.write(fs::path("Top") / name, name[0] == 'z' ? mbox(1) : "x");
  // The cap applies to the loose messages taken together and to each mailbox by itself. 4.eml is
  // left out, but z.mbox is still found and lists its message, which makes four in all.
  limits_.maxMessagesPerSource = 3;
  auto built = build(top);
  EXPECT_EQ(messages(built), (std::vector<std::string>{"Top/1.eml@0", "Top/2.eml@0", "Top/3.eml@0", "Top/z.mbox[0,24)@1"}));
  EXPECT_EQ(built.notices, std::vector<std::string>{"Showing the first 3 emails in “Top”. It holds more than Letterwise "
                                                    "lists from one folder; open a folder inside it to see the rest."});

  auto nested = dir_.folder("Nested");
  for (const char* name : {"A/1.eml", "A/2.eml", "A/B/3.eml", "A/B/4.eml"}) dir_.write(fs::path("Nested") / name, "x");
  // The cap is still 3. A's two messages are taken before B's, so 4.eml, the last of the deeper
  // folder, is the one dropped.
  auto capped = build(nested, true);
  EXPECT_EQ(messages(capped), (std::vector<std::string>{"Nested/A/1.eml@1", "Nested/A/2.eml@1", "Nested/A/B/3.eml@2"}));
  EXPECT_EQ(capped.notices.size(), 1u);
}

TEST_F(SourceBuilderTests, FoldersDeeperThanTheLimitAreSkippedWithANotice) {
  fs::path relative = "Top";
  for (int level = 1; level <= 17; ++level) {
    // The path grows with each round, so L2 lies inside L1 and so on down to L17, each with a
    // mailbox of its own.
    relative /= "L" + std::to_string(level);
    dir_.write(relative / "m.mbox", mbox(1));
  }
  auto built = build(dir_.path() / "Top");
  ASSERT_EQ(built.nodes.size(), 33u);  // the root, 16 folders, 16 mailboxes
  // L16 is the deepest folder opened, at depth 16, and its mailbox sits one deeper. L17 gets no
  // node, and its mailbox isn't listed.
  EXPECT_EQ(built.nodes.back().depth, 17);
  EXPECT_EQ(built.nodes.back().kind, Kind::mailbox);
  EXPECT_EQ(built.messages.size(), 16u);
  EXPECT_EQ(built.notices, std::vector<std::string>{"Some folders deep inside “Top” weren’t opened (more than 16 levels "
                                                    "down). Open those folders directly to see their emails."});
  expectConsistent(built);
}

TEST_F(SourceBuilderTests, TakeoutNames) {
  // What follows the word may be nothing or one whole number, with a sign and spaces around it.
  // The last name holds the smallest signed 64-bit value.
  for (const char* name : {"Takeout", "takeout 2", "TAKEOUT-3", "Takeout 007", "Takeout+5", "Takeout\t12 ",
                           "takeout -9223372036854775808"})
    EXPECT_TRUE(SourceBuilder::isTakeoutName(name)) << name;
  // 9223372036854775808 is one more than a signed 64-bit number can hold, so the name is refused
  // instead of wrapping round.
  for (const char* name : {"Takeout (2)", "Takeouts", "My Takeout", "Takeout -", "Takeout 1 2", "Takeout 9223372036854775808",
                           "Take out"})
    EXPECT_FALSE(SourceBuilder::isTakeoutName(name)) << name;
}

TEST_F(SourceBuilderTests, TakeoutExports) {
  auto single = dir_.folder("Takeout");
  dir_.write("Takeout/Mail/All mail.mbox", mbox(2));
  // Mail holds a second file that starts like a mailbox, but without the extension it isn't
  // listed, so the export still counts as having a single mailbox.
  dir_.write("Takeout/Mail/notes", "From a\n");
  auto one = build(single);
  // An export with one mailbox shows that mailbox as the root, without a folder around it.
  EXPECT_EQ(nodes(one), std::vector<std::string>{"All mail.mbox mailbox -"});
  EXPECT_EQ(one.nodes[0].url, single / "Mail" / "All mail.mbox");
  EXPECT_EQ(one.messages.size(), 2u);

  auto exports = dir_.folder("Exports");
  // A folder that holds several exports is shown as one export, its mailboxes side by side under a
  // root called "Takeout". They are ordered by export and then by name, whatever order they were
  // written in. "Takeout (3)" isn't an export's name, so c.mbox is left out, and so is the linked
  // mailbox made below.
  for (const char* name : {"Takeout 2/Mail/b.mbox", "Takeout 2/Mail/a.mbox", "Takeout 1/Mail/Sent.mbox",
                           "Takeout 1/Mail/Inbox.mbox/mbox", "Takeout (3)/Mail/c.mbox"})
    dir_.write(fs::path("Exports") / name, mbox(1));
  fs::create_symlink(dir_.path() / "Takeout" / "Mail" / "All mail.mbox", exports / "Takeout 1" / "Mail" / "link.mbox");
  auto many = build(exports);
  EXPECT_EQ(nodes(many), (std::vector<std::string>{"Takeout folder -", "  Inbox.mbox mailbox 0", "  Sent.mbox mailbox 0",
                                                   "  a.mbox mailbox 0", "  b.mbox mailbox 0"}));
  // The root's name is a label here; its url is still the folder that was opened.
  EXPECT_EQ(many.nodes[0].url, exports);
  EXPECT_EQ(many.nodes[1].url, exports / "Takeout 1" / "Mail" / "Inbox.mbox");
  EXPECT_EQ(messages(many), (std::vector<std::string>{"Exports/Takeout 1/Mail/Inbox.mbox/mbox[0,24)@1",
                                                      "Exports/Takeout 1/Mail/Sent.mbox[0,24)@2",
                                                      "Exports/Takeout 2/Mail/a.mbox[0,24)@3",
                                                      "Exports/Takeout 2/Mail/b.mbox[0,24)@4"}));
  expectConsistent(many);

  // An export's name without a mailbox in Mail falls back to the ordinary walk. The root keeps its
  // own name, and the loose message in the subfolder isn't taken because the setting is off.
  auto plain = dir_.folder("takeout 9");
  dir_.write("takeout 9/Mail/readme.eml", "x");
  auto walked = build(plain);
  EXPECT_EQ(nodes(walked), std::vector<std::string>{"takeout 9 folder -"});
  EXPECT_TRUE(walked.failure->starts_with("“takeout 9” has no emails"));

  auto hollow = dir_.folder("Takeout 4");
  dir_.write("Takeout 4/Mail/x.mbox", "");
  dir_.write("Takeout 4/Mail/y.mbox", "");
  auto empty = build(hollow, true);
  // The two empty mailboxes keep their nodes under the folder, but nodes without messages still
  // make a failure.
  EXPECT_EQ(empty.nodes.size(), 3u);
  EXPECT_EQ(empty.failure, "“Takeout 4” has no emails Letterwise can open. Neither it nor the folders inside it have "
                           ".msg, .eml or .mbox files.");
}

// The corpus's folder of mailboxes: each mailbox with published offsets lists as many
// messages as they name, and the whole corpus builds without a failure.
TEST_F(SourceBuilderTests, CorpusMailboxesListTheirPublishedCounts) {
  auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "no corpus";
  auto built = build(*corpus / "mimekit" / "mbox");
  std::map<std::string, std::size_t> listed;
  // A message's node is an index into the node list, which leads to the mailbox's name to count
  // under.
  for (const auto& message : built.messages) ++listed[built.nodes[static_cast<std::size_t>(message.node)].name];
  for (const char* name : {"content-length", "issue1189"}) {
    auto oracle = test::readFixture(*corpus / "_oracles" / "mimekit" / (std::string(name) + ".unix-offsets.json"));
    boost::json::value offsets = boost::json::parse(std::string(oracle.begin(), oracle.end()));
    // A mailbox that wasn't listed is counted as 0 by the map, so it fails the comparison.
    EXPECT_EQ(listed[std::string(name) + ".mbox"], offsets.as_array().size()) << name;
  }
  auto all = build(*corpus, true);
  EXPECT_FALSE(all.failure);
  EXPECT_TRUE(all.notices.empty());
  expectConsistent(all);
}

}  // namespace
}  // namespace letterwise
