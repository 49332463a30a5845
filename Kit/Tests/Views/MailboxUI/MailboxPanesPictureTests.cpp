// The three panes as a new user first sees them, painted offscreen into the test output folder:
// a list with an unreadable row, a selected row and search highlights, a sidebar of two sources,
// and the reader with the search's matches marked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTreeView>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Looks at every pixel, so the callers compare with a low bound and not an exact count, which
// would change with the fonts.
int pixelsLike(const QImage& image, const std::function<bool(const QColor&)>& like) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (like(image.pixelColor(x, y))) ++count;
  return count;
}

// Blue tells yellow from white: (255, 255, 0) passes and (255, 255, 255) doesn't.
bool yellow(const QColor& c) { return c.red() > 230 && c.green() > 230 && c.blue() < 60; }
// Green and blue must both be low, so neither white nor yellow counts: (220, 50, 50) passes and
// (255, 255, 0) doesn't.
bool red(const QColor& c) { return c.red() > 200 && c.green() < 110 && c.blue() < 110; }

// Shows the widget and handles the pending events first, so that layout and painting are up to
// date in the picture. The widget stays shown afterwards, so its geometry can still be measured.
QImage painted(QWidget& widget, const std::string& name) {
  widget.show();
  QApplication::processEvents();
  QImage image = widget.grab().toImage();
  image.save(QString::fromStdString((test::testOutputDir() / name).string()));
  return image;
}

class MailboxPanesPictureTests : public test::MailboxModelTest {
 protected:
  // Done in the constructor, so the application exists before the fixture's SetUp runs and before
  // a test makes a widget.
  MailboxPanesPictureTests() { test::ensureWidgetApplication(); }
};

TEST_F(MailboxPanesPictureTests, TheListTheSidebarAndTheReaderAsANewUserSeesThem) {
  add({mbox("Project.mbox", 5)});
  add({eml("note.eml")});
  auto person = [](const char* name, const char* email) { return MailAddress{std::string(name), email}; };
  // Five rows, as many as Project.mbox is given. They cover a full sender, a sender with an empty
  // name, a message that failed and one with no sender at all, so that each way of drawing a row
  // is in the picture.
  std::vector<MessageSummary> rows{
      summary("Plans for the launch", Date{1741176000}, person("Ann Lee", "ann@example.com")),
      summary("Re: Plans for the launch", Date{1741090000}, person("", "bob@example.com")),
      failed(MessageProblem::Kind::stopped),
      summary("Budget", Date{1678017600}, std::nullopt),
      summary("Lunch plans?", Date{1741000000}, person("Carol", "carol@example.com")),
  };
  rows[0].hasAttachments = true;
  rows[0].preview = "Here are the plans we spoke of, with the dates and the people who will look after each part.";
  rows[4].preview = "Shall we go on Friday? The plans for the week are in the shared folder.";
  answerBatchWith(std::move(rows));
  answerAll();
  model_->setSelectedNode(std::nullopt);
  // Set before the list is made, so its first reload already has the query to filter and highlight
  // by.
  model_->setQuery("plans");

  MessageListViewController list(model_);
  list.resize(420, 640);
  list.reload(std::nullopt, false);
  list.renderNotices();
  // The index counts the rows left by the query, not all rows. Three subjects contain the word, so
  // there is a second one to select.
  list.select(model_->visible()[1]);
  list.table()->setFocus();
  const QImage listImage = painted(list, "mailbox-list.png");
  EXPECT_GT(pixelsLike(listImage, yellow), 100);

  // The list doesn't have to follow the model by itself here: after the query is emptied it is
  // reloaded and its notices are drawn again before the next picture.
  model_->setQuery("");
  list.reload(std::nullopt, false);
  list.renderNotices();
  const QImage allImage = painted(list, "mailbox-list-all.png");
  EXPECT_GT(pixelsLike(allImage, red), 20);  // the unreadable row's subject and icon

  SourcesViewController sources(model_);
  sources.resize(240, 300);
  sources.reload();
  const QImage sidebarImage = painted(sources, "mailbox-sidebar.png");
  EXPECT_FALSE(sidebarImage.isNull());

  auto engine = Engines::make("native");
  // The message goes through a real file and the real loader, so the reader gets what it would get
  // in use. The empty line after the Content-Type header ends the headers and starts the body.
  LoadedMessage loaded = MessageLoader::load(
      folder_.write("plans.eml",
                    "From: Ann Lee <ann@example.com>\r\nTo: team@example.com\r\nSubject: Plans for the launch\r\n"
                    "Date: Wed, 5 Mar 2025 12:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: text/html; charset=utf-8\r\n\r\n"
                    "<p>Here are the <b>plans</b> we spoke of.</p><p>The plans for the week follow.</p>\r\n"),
      *engine, MessageLoader::Limit::preview(), AnalysisLimits::preview);
  ReaderViewController reader(InspectorSections{});
  reader.resize(700, 640);
  // The loaded message is moved into shared, constant ownership, and loaded must not be used after
  // this. The second argument is the search whose matches the reader marks.
  reader.show(std::make_shared<const LoadedMessage>(std::move(loaded)), "plans");
  const QImage readerImage = painted(reader, "mailbox-reader.png");
  // The body has the word once in each of its two paragraphs. The subject has it too, so the count
  // is given as a minimum.
  EXPECT_GE(reader.matchCount(), 2);
  EXPECT_GT(pixelsLike(readerImage, yellow), 100);
}

// A selected item is one band of the selection colour from its icon to its count, with the
// name cut short before the count, however long another item's name is.
TEST_F(MailboxPanesPictureTests, ASelectedSidebarItemIsOneBandUpToItsCount) {
  add({mbox("Sales and marketing correspondence from the whole of last year.mbox", 40)});
  add({mbox("Notes.mbox", 5)});
  answerAll();
  SourcesViewController sources(model_);
  sources.resize(240, 300);
  for (int pick = 0; pick < 3; ++pick) {
    SCOPED_TRACE(pick);
    // Pick 0 selects no node, and picks 1 and 2 select the first and second source, so the short
    // name is tested beside the long one as well.
    model_->setSelectedNode(pick == 0 ? std::nullopt : std::optional<std::int64_t>(model_->roots()[pick - 1]));
    sources.reload();
    // The pick is part of the file name, so the three pictures don't overwrite each other.
    // Painting also comes before the row is measured, as visualRect needs a finished layout.
    const QImage image = painted(sources, "mailbox-sidebar-long-name-" + std::to_string(pick) + ".png");
    QTreeView* outline = sources.outline();
    // visualRect answers in the viewport's coordinates, while the image covers the whole sidebar.
    // The row is moved by the viewport's place in it, or the wrong pixels would be read.
    const QRect row =
        outline->visualRect(outline->currentIndex()).translated(outline->viewport()->mapTo(&sources, QPoint(0, 0)));
    ASSERT_TRUE(row.isValid());
    // Above the letters, the band is one colour from the name to the count.
    const int y = row.top() + 2;
    // The middle of the row gives the colour that the others must match exactly, whatever the
    // selection colour of the style is.
    const QColor band = image.pixelColor(row.center().x(), y);
    // Both ends of the row are left out: a row from 0 to 239 is checked at x from 40 to 234. The
    // first pixel that differs ends the test, so one break in the band gives one message and not
    // hundreds.
    for (int x = row.left() + 40; x < row.right() - 4; ++x) ASSERT_EQ(image.pixelColor(x, y), band) << x;
  }
}

}  // namespace
}  // namespace letterwise
