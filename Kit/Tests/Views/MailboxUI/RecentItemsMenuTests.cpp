/*
 * Checks a recent-items menu against a real document controller whose settings live in a temporary
 * directory. The menu reads its list from the controller, reports a chosen path to a vector and
 * clears through the controller. A test therefore changes the controller, asks for the menu's
 * actions and looks at both ends.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"
#include "LetterwiseKit/MailboxUI/RecentItemsMenu.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

struct Recent {
  test::TempDir settings;
  // Declaration order matters: the controller takes the directory's path, and the menu, made last
  // and destroyed first, calls back into the controller and the vector.
  MailboxDocumentController documents{UserSettings("app.letterwise.mac", settings.path())};
  std::vector<fs::path> opened;
  RecentItemsMenu menu{[this] { return documents.recentDocumentURLs(); },
                       [this](const fs::path& path) { opened.push_back(path); },
                       [this] { documents.clearRecentDocuments(); }};

  QList<QAction*> shown() {
    // Emitting the signal by hand makes the menu refresh its list without opening a popup.
    emit menu.menu()->aboutToShow();
    return menu.menu()->actions();
  }
};

TEST(RecentItemsMenuTests, WithoutRecentItemsOnlyADisabledClearMenu) {
  test::ensureWidgetApplication();
  Recent recent;
  EXPECT_EQ(recent.menu.menu()->title(), "Open Recent");
  auto actions = recent.shown();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_EQ(actions[0]->text(), "Clear Menu");
  EXPECT_FALSE(actions[0]->isEnabled());
}

TEST(RecentItemsMenuTests, ItemsBySeparatorAndClearMenuEachOpeningItsFileOnce) {
  test::ensureWidgetApplication();
  Recent recent;
  test::TempDir files;
  fs::path kept = files.write("kept.eml", "Subject: a\r\n\r\nA\r\n");
  fs::path gone = files.path() / "gone.mbox";
  // The latest one noted is listed first, so noting gone and then kept gives kept, gone.
  recent.documents.noteNewRecentDocumentURL(gone);
  recent.documents.noteNewRecentDocumentURL(kept);

  // Made again when shown: the list changed after the menu was made.
  auto actions = recent.shown();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), "kept.eml");
  EXPECT_EQ(actions[1]->text(), "gone.mbox");  // a missing file keeps its item
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), "Clear Menu");
  EXPECT_TRUE(actions[3]->isEnabled());
  for (int i = 0; i < 2; ++i) {
    // An icon may be missing, but one that is there must offer 16 by 16 as its first size.
    if (!actions[i]->icon().isNull()) {
      EXPECT_EQ(actions[i]->icon().availableSizes().value(0), QSize(16, 16));
    }
  }

  actions[1]->trigger();
  EXPECT_EQ(recent.opened, std::vector<fs::path>{gone});

  actions[3]->trigger();
  EXPECT_TRUE(recent.documents.recentDocumentURLs().empty());
  actions = recent.shown();
  ASSERT_EQ(actions.size(), 1);
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_EQ(recent.opened.size(), 1u);
}

}  // namespace
}  // namespace letterwise
