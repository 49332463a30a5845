#include <gtest/gtest.h>

#include "LetterwiseKit/Problems/GivenPath.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;

// A path typed just now is spoken of as such: nothing there, or a folder without a mailbox,
// never a file gone from a folder opened earlier nor a damaged file.
TEST(GivenPathTests, AMissingPathAndAFolderWithoutAMailboxAreSaidAsSuch) {
  test::TempDir dir;
  dir.write("plain/notes.txt", "not mail");
  dir.write("Inbox.mbox/mbox", "");
  struct Case {
    const char* name;
    Kind kind;
    std::filesystem::path given;
    const char* headline;
  };
  const Case cases[] = {
      {"nothing there", Kind::fileGone, dir.path() / "gone.eml", "Letterwise can’t find this file."},
      {"a plain folder", Kind::damaged, dir.path() / "plain", "Letterwise can’t show this folder."},
      {"a plain folder read as a mailbox", Kind::fileGone, dir.path() / "plain", "Letterwise can’t show this folder."},
      {"an empty mailbox folder", Kind::damaged, dir.path() / "Inbox.mbox", "This email can’t be opened."},
      {"a folder it may not read", Kind::cannotOpen, dir.path() / "plain",
       "Letterwise isn’t allowed to open this email."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UserMessage said = givenPathMessage(MessageProblem(c.kind, "detail"), c.given);
    EXPECT_EQ(said.headline, c.headline);
    EXPECT_TRUE(said.actions.empty());
    EXPECT_EQ(said.details, "detail");
  }
  const UserMessage folder = givenPathMessage(MessageProblem(Kind::damaged, "x"), dir.path() / "plain");
  EXPECT_EQ(folder.summary(),
            "Letterwise can’t show this folder. It’s a folder with no mailbox in it, and only a message file or a "
            "mailbox can be shown here. To list the emails in a folder, open it in Letterwise with File ▸ Open "
            "Folder….");
}

}  // namespace
}  // namespace letterwise
