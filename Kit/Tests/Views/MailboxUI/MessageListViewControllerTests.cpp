/*
 * Tests the message list pane directly on a model, without the window around it. Files are added
 * to the model, the summary batches are answered by hand, and the pane is then told to reload and
 * render, after which its header, notices, selection and pixels are read. Selections reported by
 * the pane and previews waiting at the client are gathered as lists of ids, so both content and
 * order can be compared. For scrolling, the pane's clock is replaced, which makes speed a matter
 * of plain numbers.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class MessageListViewControllerTests : public test::MailboxModelTest {
 protected:
  MessageListViewControllerTests() {
    // Has to come before the pane, which is a widget.
    test::ensureWidgetApplication();
    pane_ = std::make_unique<MessageListViewController>(model_);
    pane_->onSelect = [this](std::int64_t id) { selected_.push_back(id); };
    pane_->resize(420, 700);
  }

  // A listed mbox of `count` messages, every summary answered.
  void listed(int count) {
    add({mbox("Inbox.mbox", count)});
    // Goes on until no batch is waiting, since the messages may be spread over several. The
    // running number continues across batches, so 100 messages get the subjects "Message 0" to
    // "Message 99".
    while (!client_.batches.empty()) {
      std::vector<MessageSummary> rows;
      for (std::size_t i = 0; i < client_.batches.front().locations.size(); ++i)
        rows.push_back(summary("Message " + std::to_string(answeredRows_++)));
      answerBatchWith(std::move(rows));
    }
    // No controller is here to pass on the model's changes, so the pane is refreshed by hand.
    pane_->reload(std::nullopt, false);
    pane_->renderNotices();
  }

  std::string subtitle() const { return pane_->header()->subtitle()->text().toStdString(); }
  // Keeps the order in which the previews are waiting, because that order is part of what is
  // tested.
  std::vector<std::int64_t> wishedKeys() const {
    std::vector<std::int64_t> keys;
    for (const auto& preview : client_.waitingPreviews) keys.push_back(preview.job.key);
    return keys;
  }

  // Clicks the centre of a row. Item views take mouse events through their viewport, and
  // visualRect is in its coordinates, so both events go there. The list must be laid out with the
  // row in view.
  void click(int position) {
    QListView* table = pane_->table();
    const QPoint at = table->visualRect(table->model()->index(position, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &release);
  }

  std::unique_ptr<MessageListViewController> pane_;
  std::vector<std::int64_t> selected_;
  int answeredRows_ = 0;
};

TEST_F(MessageListViewControllerTests, WithoutSourcesTheHeaderAndTheEmptyLabelAreHidden) {
  pane_->reload(std::nullopt, false);
  pane_->renderNotices();
  EXPECT_TRUE(pane_->header()->isHidden());
  EXPECT_TRUE(pane_->empty()->isHidden());
  EXPECT_TRUE(pane_->progress()->isHidden());
  EXPECT_EQ(pane_->table()->model()->rowCount(), 0);
  EXPECT_EQ(pane_->table()->accessibleName(), "Messages");
}

TEST_F(MessageListViewControllerTests, HeaderCountsAndEmptyTexts) {
  listed(3);
  EXPECT_FALSE(pane_->header()->isHidden());
  EXPECT_EQ(pane_->header()->title()->text(), "Inbox");
  EXPECT_EQ(subtitle(), "3 messages");
  EXPECT_EQ(pane_->header()->accessibleName(), "Inbox, 3 messages");
  EXPECT_TRUE(pane_->empty()->isHidden());

  // Of "Message 0", "Message 1" and "Message 2" only one matches, which also brings out the
  // singular.
  model_->setQuery("Message 1");
  pane_->reload(std::nullopt, false);
  EXPECT_EQ(subtitle(), "1 result");
  model_->setQuery("nothing like it");
  pane_->reload(std::nullopt, false);
  EXPECT_EQ(subtitle(), "0 results");
  EXPECT_FALSE(pane_->empty()->isHidden());
  EXPECT_EQ(pane_->empty()->text(), "No messages match that search.");
}

TEST_F(MessageListViewControllerTests, ProgressWhileOpeningAndListing) {
  // Goes to the model directly, so the pane can be rendered while the source is still opening.
  model_->add({mbox("a.mbox", 2)}, false);
  pane_->renderNotices();
  EXPECT_FALSE(pane_->progress()->isHidden());
  EXPECT_EQ(pane_->progress()->text(), "Opening…");
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  pane_->renderNotices();
  // The source is open and its two messages are known, but neither summary has been answered.
  EXPECT_EQ(pane_->progress()->text(), "Listing 0 of 2 messages…");
  pane_->reload(std::nullopt, false);
  EXPECT_TRUE(pane_->empty()->isHidden());  // still listing
  // A failed message counts as listed too: with both answered the progress goes away, and the one
  // failure moves to the notice bar.
  answerBatchWith({failed(MessageProblem::Kind::damaged), summary("fine")});
  pane_->renderNotices();
  EXPECT_TRUE(pane_->progress()->isHidden());
  EXPECT_FALSE(pane_->noticeBar()->isHidden());
  EXPECT_EQ(pane_->noticeBar()->text(), "1 email can’t be opened. It’s marked in the list.");
}

TEST_F(MessageListViewControllerTests, OnlyTheUsersClickTellsOfASelection) {
  listed(5);
  pane_->show();
  QApplication::processEvents();
  // The ids match the positions in this list, so id 1 is expected in row 1. Selections made by
  // code move the highlight without calling onSelect.
  pane_->reload(std::int64_t{1}, true);
  EXPECT_EQ(pane_->table()->selectionModel()->selectedRows().front().row(), 1);
  pane_->select(3);
  EXPECT_EQ(pane_->table()->selectionModel()->selectedRows().front().row(), 3);
  // Five messages have the ids 0 to 4. An unknown id must neither change anything nor report a
  // selection.
  pane_->select(99);  // not listed
  pane_->reloadRow(99);
  EXPECT_TRUE(selected_.empty());

  click(2);
  EXPECT_EQ(selected_, std::vector<std::int64_t>{2});
  // Reloading with an unknown id clears the selection, and this too goes unreported: the count
  // stays at the one click.
  pane_->reload(std::int64_t{42}, false);  // not listed: nothing selected
  EXPECT_TRUE(pane_->table()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(selected_.size(), 1u);
}

TEST_F(MessageListViewControllerTests, TheSortMenuSetsTheModelsSortAndChecksIt) {
  listed(2);
  QMenu* menu = pane_->header()->sortMenu();
  ASSERT_EQ(menu->actions().size(), 4);
  EXPECT_EQ(menu->actions()[0]->text(), "Sort By");
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
  EXPECT_EQ(pane_->header()->sort()->toolTip(), "Sort messages");
  EXPECT_TRUE(pane_->header()->sortAction(MailboxModel::SortKey::date)->isChecked());

  pane_->header()->sortAction(MailboxModel::SortKey::sender)->trigger();
  EXPECT_EQ(model_->sort(), MailboxModel::SortKey::sender);
  // The header takes its check mark from the model's sort when it is rendered, so it is rendered
  // again before looking.
  pane_->renderHeader();
  EXPECT_TRUE(pane_->header()->sortAction(MailboxModel::SortKey::sender)->isChecked());
  EXPECT_FALSE(pane_->header()->sortAction(MailboxModel::SortKey::date)->isChecked());
}

TEST_F(MessageListViewControllerTests, PreviewsAreWishedForTheScreenAndWithdrawnWhileScrollingFast) {
  listed(100);
  const int rowHeight = pane_->metrics().rowHeight();
  // Exactly ten rows fit, so one table height equals ten rows in the sums below.
  pane_->table()->setFixedHeight(10 * rowHeight);
  pane_->show();
  QApplication::processEvents();
  ASSERT_EQ(pane_->table()->viewport()->height(), 10 * rowHeight);

  double now = 100;
  // The pane reads the time from this variable, so the test decides how long a scroll took.
  pane_->clock = [&now] { return now; };
  model_->wantPreviews({});  // the wish of the first screen out of the way, to see the order
  pane_->liveScrollStarted();
  // Rows 10 to 19 are on the screen and come first, then the four below, 20 to 23, then the four
  // above from the nearest outward, 9 to 6. That makes 18 wishes.
  pane_->table()->verticalScrollBar()->setValue(10 * rowHeight);  // first sample: never fast
  EXPECT_EQ(wishedKeys(), (std::vector<std::int64_t>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 9, 8,
                                                     7, 6}));
  now += 0.1;
  // From row 10 to row 60 is 50 rows. At that speed the earlier wishes are withdrawn and no new
  // ones are made.
  pane_->table()->verticalScrollBar()->setValue(60 * rowHeight);  // five heights in 0.1 s
  EXPECT_TRUE(wishedKeys().empty());
  // The end of the scroll makes the pane wish again for where it stopped, starting with the top
  // row, 60.
  pane_->liveScrollEnded();
  EXPECT_EQ(wishedKeys().front(), 60);
}

TEST_F(MessageListViewControllerTests, AnErrorRowPaintsItsSubjectRedUnlessEmphasized) {
  add({mbox("a.mbox", 1)});
  MessageSummary broken = failed(MessageProblem::Kind::damaged);
  broken.subject = "Broken";
  answerBatchWith({broken});
  pane_->reload(std::nullopt, false);

  // Paints the row into an image of its own and counts the clearly red pixels, so no window has to
  // be shown.
  auto redPixels = [&](bool emphasized) {
    const int height = pane_->metrics().rowHeight();
    QImage image(400, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    MessageRowView row =
        MessageRowView::make(model_->rows()[0], "", emphasized, MessageRowView::Dates::current());
    pane_->delegate()->paintRow(painter, QRect(0, 0, 400, height), pane_->palette(), row);
    painter.end();
    // The subject's line, left of where the icons sit.
    const int top = 10 + pane_->metrics().senderHeight() + 2;
    int red = 0;
    for (int y = top; y < top + pane_->metrics().subjectHeight(); ++y)
      for (int x = 14; x < 200; ++x) {
        // White fails because its green and blue are high, and so do the pale edges of smoothed
        // letters. Only strong red counts.
        QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 120 && c.blue() < 120) ++red;
      }
    return red;
  };
  // Some red must be there in the plain row and none in the emphasized one.
  EXPECT_GT(redPixels(false), 10);
  EXPECT_EQ(redPixels(true), 0);
}

}  // namespace
}  // namespace letterwise
