/*
 * Drives a source list pane over a mailbox model and reads the result back through the Qt item
 * model, the selection and a record of what the select callback was told. The tests fill the
 * model, call reload so that the outline takes it over, then check rows, roles and selection. A
 * selection that reload makes itself must stay out of the record, while a mouse click must add one
 * entry. An empty optional in the record stands for the row of all messages.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class SourcesViewControllerTests : public test::MailboxModelTest {
 protected:
  SourcesViewControllerTests() {
    // Qt widgets cannot be built before the application object exists, so this comes ahead of the
    // pane.
    test::ensureWidgetApplication();
    pane_ = std::make_unique<SourcesViewController>(model_);
    pane_->onSelect = [this](std::optional<std::int64_t> node) { chosen_.push_back(node); };
    pane_->resize(240, 400);
  }

  QAbstractItemModel& items() const { return *pane_->outline()->model(); }
  QString text(const QModelIndex& index, int role = Qt::DisplayRole) const { return index.data(role).toString(); }
  QModelIndexList selection() const { return pane_->outline()->selectionModel()->selectedIndexes(); }

  std::unique_ptr<SourcesViewController> pane_;
  std::vector<std::optional<std::int64_t>> chosen_;
};

TEST_F(SourcesViewControllerTests, NoSourcesShowNothing) {
  pane_->reload();
  EXPECT_EQ(items().rowCount(QModelIndex()), 0);
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_EQ(pane_->outline()->accessibleName(), "Sources");
}

TEST_F(SourcesViewControllerTests, OneRootStandsAloneExpandedWithNothingSelected) {
  folder_.write("Mail/a.eml", "Subject: a\r\n\r\nbody\r\n");
  folder_.write("Mail/Sub/b.eml", "Subject: b\r\n\r\nbody\r\n");
  add({folder_.path() / "Mail"}, true);
  pane_->reload();
  ASSERT_EQ(items().rowCount(QModelIndex()), 1);
  const QModelIndex root = items().index(0, 0, QModelIndex());
  EXPECT_EQ(text(root), "Mail");
  // One message lies in the folder itself and one in Sub: a folder's count takes in its
  // subfolders.
  EXPECT_EQ(text(root, SourceCell::countRole), "2");
  EXPECT_EQ(text(root, Qt::AccessibleTextRole), "Mail, 2 messages");
  EXPECT_TRUE(pane_->outline()->isExpanded(root));
  ASSERT_EQ(items().rowCount(root), 1);
  EXPECT_EQ(text(items().index(0, 0, root), Qt::AccessibleTextRole), "Sub, 1 message");
  EXPECT_EQ(items().parent(items().index(0, 0, root)), root);
  EXPECT_TRUE(selection().isEmpty());
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(SourcesViewControllerTests, TwoRootsPutAllMessagesFirstAndSelectIt) {
  add({mbox("Archive.MBOX", 3)});
  add({mbox("x.mbox", 2)});
  // With two roots and no node chosen, reload has to select the row for all messages.
  model_->setSelectedNode(std::nullopt);
  pane_->reload();
  ASSERT_EQ(items().rowCount(QModelIndex()), 3);
  const QModelIndex all = items().index(0, 0, QModelIndex());
  EXPECT_EQ(text(all), "All messages");
  EXPECT_EQ(text(all, SourceCell::countRole), "5");
  EXPECT_EQ(pane_->itemAt(all), SourcesTree::allMessages);
  ASSERT_EQ(selection().size(), 1);
  EXPECT_EQ(selection().front(), all);

  const QModelIndex archive = items().index(1, 0, QModelIndex());
  EXPECT_EQ(text(archive), "Archive");
  // The name drops the extension even in capitals; the tooltip keeps the whole file name.
  EXPECT_EQ(text(archive, Qt::ToolTipRole), "Archive.MBOX");
  EXPECT_EQ(text(archive, Qt::AccessibleTextRole), "Archive, 3 messages");
  // Items keep their identity: the node index plus 1, whatever reloads come between.
  const quintptr id = archive.internalId();
  model_->setSelectedNode(model_->roots()[1]);
  pane_->reload();
  EXPECT_EQ(items().index(1, 0, QModelIndex()).internalId(), id);
  // The second root stands at row 2, because all messages takes row 0.
  EXPECT_EQ(selection().front(), items().index(2, 0, QModelIndex()));
  EXPECT_TRUE(chosen_.empty());
}

TEST_F(SourcesViewControllerTests, AClickTellsOfTheItemOnce) {
  add({mbox("a.mbox", 1)});
  add({mbox("b.mbox", 1)});
  pane_->reload();
  pane_->show();
  // The outline has to be shown and laid out before visualRect can give a place to click.
  QApplication::processEvents();
  auto click = [&](const QModelIndex& index) {
    QWidget* viewport = pane_->outline()->viewport();
    const QPoint at = pane_->outline()->visualRect(index).center();
    // An item view gets its mouse events through the viewport, so both events go there, with
    // positions in its coordinates.
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
  };
  click(items().index(1, 0, QModelIndex()));
  ASSERT_EQ(chosen_.size(), 1u);
  EXPECT_EQ(chosen_[0], model_->roots()[0]);
  click(items().index(0, 0, QModelIndex()));
  ASSERT_EQ(chosen_.size(), 2u);
  EXPECT_EQ(chosen_[1], std::nullopt);
}

}  // namespace
}  // namespace letterwise
