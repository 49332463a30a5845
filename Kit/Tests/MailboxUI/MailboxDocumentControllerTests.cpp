/*
 * Checks that a document controller hands paths to open to its callback and keeps a list of recent
 * items in the user settings. Noting a path makes it absolute, removes an earlier entry for the
 * same item, puts it first and cuts the list to ten. The list is read back from the settings when
 * asked for, so controllers on the same settings agree, and entries of the wrong form are left
 * out.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

TEST(MailboxDocumentControllerTests, EveryOpenGoesToTheCallbackAndAnEmptyListToNone) {
  test::TempDir folder;
  MailboxDocumentController controller(UserSettings("app.letterwise.mac", folder.path()));
  controller.openDocument("/a.eml");  // no callback: nothing happens
  std::vector<Paths> asked;
  controller.openRecent = [&](const Paths& paths) { asked.push_back(paths); };
  controller.openDocument("/a.eml");
  controller.openDocuments({});
  controller.openDocuments({"/b.eml", "/c"});
  // Two calls for three opens: the empty list made none, and the pair arrived together.
  EXPECT_EQ(asked, (std::vector<Paths>{{"/a.eml"}, {"/b.eml", "/c"}}));
}

TEST(MailboxDocumentControllerTests, TheRecentListIsNewestFirstWithoutRepeatsAndAtMostTen) {
  test::TempDir folder;
  UserSettings defaults("app.letterwise.mac", folder.path());
  MailboxDocumentController controller(defaults);
  EXPECT_TRUE(controller.recentDocumentURLs().empty());
  // Twelve items, numbered 0 to 11, are noted; the cap of ten pushes out 0 and 1, so the list runs
  // from 11 down to 2.
  for (int i = 0; i < 12; ++i) controller.noteNewRecentDocumentURL("/mail/" + std::to_string(i) + ".eml");
  auto recent = controller.recentDocumentURLs();
  ASSERT_EQ(recent.size(), 10u);
  EXPECT_EQ(recent.front(), "/mail/11.eml");
  EXPECT_EQ(recent.back(), "/mail/2.eml");

  // Noting an item again moves it to the front, once; a folder with or without its final
  // slash is one item.
  controller.noteNewRecentDocumentURL("/mail/5.eml");
  // The dot step and the final slash are removed before comparing, so the next call finds the same
  // item and adds no second row. The new entry pushes out 2.eml, which keeps the size at ten.
  controller.noteNewRecentDocumentURL("/mail/./box/");
  controller.noteNewRecentDocumentURL("/mail/box");
  recent = controller.recentDocumentURLs();
  EXPECT_EQ(recent[0], "/mail/box");
  EXPECT_EQ(recent[1], "/mail/5.eml");
  EXPECT_EQ(std::count(recent.begin(), recent.end(), fs::path("/mail/5.eml")), 1);
  EXPECT_EQ(recent.size(), 10u);

  // Every instance reads the same settings.
  EXPECT_EQ(MailboxDocumentController(defaults).recentDocumentURLs(), recent);

  controller.clearRecentDocuments();
  EXPECT_TRUE(controller.recentDocumentURLs().empty());
}

TEST(MailboxDocumentControllerTests, RelativePathsAreNotedAbsoluteAndOddSettingsAreSkipped) {
  test::TempDir folder;
  UserSettings defaults("app.letterwise.mac", folder.path());
  MailboxDocumentController controller(defaults);
  controller.noteNewRecentDocumentURL("some/file.eml");
  ASSERT_EQ(controller.recentDocumentURLs().size(), 1u);
  EXPECT_EQ(controller.recentDocumentURLs()[0], fs::current_path() / "some/file.eml");

  // A name that is not UTF-8 is not noted: it would make the settings file unreadable.
  controller.noteNewRecentDocumentURL(fs::path(std::string("/mail/\xff.eml")));
  EXPECT_EQ(controller.recentDocumentURLs().size(), 1u);
  EXPECT_TRUE(defaults.value("RecentDocuments").has_value());

  // Written past the controller, as a damaged or hand-edited file might be. The relative path, the
  // number, the null and the repeat are skipped, while the good entries keep their order.
  defaults.set("RecentDocuments", boost::json::array{"relative.eml", 7, "/a.eml", "/a.eml", nullptr, "/b"});
  EXPECT_EQ(controller.recentDocumentURLs(), (Paths{"/a.eml", "/b"}));
  // A value that is not an array reads as an empty list, not as an error.
  defaults.set("RecentDocuments", "not a list");
  EXPECT_TRUE(controller.recentDocumentURLs().empty());
}

}  // namespace
}  // namespace letterwise
