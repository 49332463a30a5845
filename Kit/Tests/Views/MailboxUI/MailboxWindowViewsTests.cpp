/*
 * Tests three parts of the mailbox window on their own, with no model or controller behind them:
 * the drop container, the toolbar delegate and the window's focus handling. The drop tests send
 * drag events built by hand and read the order of the callbacks from a recorder. The toolbar test
 * takes one toolbar through making, inserting and removing items, each step building on the last.
 * The focus tests show a real window with three line edits, move between them by selectKeyView or
 * a click, and compare what focusChanged reported.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QWindow>

#include "LetterwiseKit/MailboxUI/DropContainerView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxToolbarDelegate.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

class MailboxWindowViewsTests : public ::testing::Test {
 protected:
  // The tests make widgets as local variables, and Qt needs its application object before the
  // first of them.
  void SetUp() override { test::ensureWidgetApplication(); }
};

// Writes both callbacks into one list, so their order relative to each other can be compared. The
// callbacks keep a pointer to this object, which must stay in place while events reach the view.
struct Recorded {
  std::vector<std::string> events;
  void attach(DropContainerView& view) {
    view.onTargetChange = [this](bool on) { events.push_back(on ? "target on" : "target off"); };
    view.onDrop = [this](const std::vector<fs::path>& files) {
      // One line for each call, such as "drop /tmp/a.eml /tmp/b.mbox". Files delivered in two
      // calls would show up as two lines.
      std::string line = "drop";
      for (const auto& f : files) line += " " + f.string();
      events.push_back(line);
    };
  }
};

// The caller owns the result. The paths only have to form file URLs; no files are created for
// them.
QMimeData* files(std::initializer_list<const char*> paths) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const char* p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(p)));
  data->setUrls(urls);
  return data;
}

TEST_F(MailboxWindowViewsTests, TwoDroppedFilesArriveOnceAfterTheTargetEnds) {
  DropContainerView view;
  view.resize(300, 200);
  Recorded recorded;
  recorded.attach(view);
  std::unique_ptr<QMimeData> data(files({"/tmp/a.eml", "/tmp/b.mbox"}));
  // A web address among the files is left out.
  QList<QUrl> urls = data->urls();
  // Goes in between the two files, so the check also shows that the order of the rest is kept.
  urls.insert(1, QUrl(QStringLiteral("https://example.com/")));
  data->setUrls(urls);
  EXPECT_EQ(DropContainerView::urls(data.get()), (std::vector<fs::path>{"/tmp/a.eml", "/tmp/b.mbox"}));

  // Copy and move are both offered and the view must settle on copy, since a drag source may
  // delete its files after a move. The event only points to the mime data, which has to outlive
  // it.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  EXPECT_TRUE(view.isTargeted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(view.isTargeted());
  // The end of the target is told before the files are, and the files come in a single call.
  EXPECT_EQ(recorded.events, (std::vector<std::string>{"target on", "target off", "drop /tmp/a.eml /tmp/b.mbox"}));
}

TEST_F(MailboxWindowViewsTests, ATextDragIsRefusedWithoutAnyCallback) {
  DropContainerView view;
  Recorded recorded;
  recorded.attach(view);
  QMimeData text;
  // The text looks like a path, but the data holds no URL, and that is what decides.
  text.setText(QStringLiteral("/tmp/a.eml"));
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_FALSE(view.isTargeted());
  EXPECT_TRUE(recorded.events.empty());
}

TEST_F(MailboxWindowViewsTests, TheOutlineIsDrawnOnlyWhileTargetedAndAllowed) {
  DropContainerView view;
  view.resize(200, 120);
  std::unique_ptr<QMimeData> data(files({"/tmp/a.eml"}));
  // Samples the middle of the top edge, 4 pixels down, where the outline runs. Comparing with the
  // same pixel before the drag avoids naming a colour. The view is drawn anew on each call.
  auto outlinePixel = [&view] { return view.grab().toImage().pixelColor(100, 4); };
  const QColor plain = outlinePixel();
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  EXPECT_NE(outlinePixel(), plain);
  // Switching the outline off changes the painting at once, while the drag itself goes on until
  // the leave event.
  view.drawsOutline = false;
  EXPECT_EQ(outlinePixel(), plain);
  QDragLeaveEvent leave;
  QApplication::sendEvent(&view, &leave);
  EXPECT_FALSE(view.isTargeted());
}

TEST_F(MailboxWindowViewsTests, TheToolbarDelegateMakesItemsByIdentifier) {
  MailboxToolbarDelegate delegate;
  QToolBar toolbar;
  EXPECT_EQ(delegate.item("elsewhere", &toolbar), nullptr);
  // A known identifier also gives null as long as its item has not been supplied.
  EXPECT_EQ(delegate.item("search", &toolbar), nullptr);
  // A local variable with the toolbar as its parent. Being declared later, it is destroyed first
  // and leaves the parent's children, so the toolbar does not try to delete it.
  QWidgetAction search(&toolbar);
  search.setObjectName(QStringLiteral("search"));
  delegate.searchItem = &search;
  EXPECT_EQ(delegate.item("search", &toolbar), &search);
  int added = 0;
  delegate.onAdd = [&] { ++added; };
  // Makes the action without placing it: the toolbar's list further down has just one "add", the
  // one put there by insert.
  QAction* add = delegate.item("add", &toolbar);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->text().toStdString(), "Add");
  EXPECT_EQ(add->toolTip().toStdString(), "Add files, folders or mailboxes to this window");
  EXPECT_FALSE(add->icon().isNull());
  add->trigger();
  EXPECT_EQ(added, 1);

  // An index beyond the end appends, so inserting each item at 99 keeps the default order.
  for (auto id : MailboxToolbarDelegate::defaultItemIdentifiers()) delegate.insert(toolbar, id, 99);
  EXPECT_EQ(MailboxToolbarDelegate::identifiers(toolbar),
            (std::vector<std::string>{"toggleSidebar", "add", "flexibleSpace", "search"}));
  MailboxToolbarDelegate::remove(toolbar, "toggleSidebar");
  // Removal only takes the search action out of the toolbar. The same object is put back below.
  MailboxToolbarDelegate::remove(toolbar, "search");
  EXPECT_EQ(MailboxToolbarDelegate::identifiers(toolbar), (std::vector<std::string>{"add", "flexibleSpace"}));
  // Set before the insertion, so the new toggle is disabled from the start.
  delegate.sidebarToggleEnabled = [] { return false; };
  QAction* toggle = delegate.insert(toolbar, "toggleSidebar", 0);
  EXPECT_FALSE(toggle->isEnabled());
  // Inserting an identifier that is already there returns the existing action, and the toolbar
  // doesn't get a second one.
  EXPECT_EQ(delegate.insert(toolbar, "toggleSidebar", 0), toggle);
  delegate.insert(toolbar, "search", 99);
  EXPECT_EQ(MailboxToolbarDelegate::identifiers(toolbar),
            (std::vector<std::string>{"toggleSidebar", "add", "flexibleSpace", "search"}));
  // The search action is destroyed before the delegate, which would be left with a dangling
  // pointer.
  delegate.searchItem = nullptr;
}

class MailboxWindowFocusTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // Made here and not as a plain member, which would be constructed before SetUp has seen to the
    // application.
    owned_ = std::make_unique<MailboxWindow>();
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    // The order of adding also gives Qt's tab chain: first, second, third. The window owns the
    // fields through its central widget, so the pointers are valid only while it lives.
    for (auto* field : {&first_, &second_, &third_}) {
      *field = new QLineEdit;
      layout->addWidget(*field);
    }
    window().setCentralWidget(central);
    // Installed before the window is shown, so showing and activating may already leave reports.
    // Tests clear the list before the step they look at.
    window().focusChanged = [this](QWidget* w, bool keyboard) { reports_.emplace_back(w, keyboard); };
    window().show();
    window().activateWindow();
    QApplication::processEvents();
  }

  std::unique_ptr<MailboxWindow> owned_;
  MailboxWindow& window() { return *owned_; }
  QLineEdit* first_ = nullptr;
  QLineEdit* second_ = nullptr;
  QLineEdit* third_ = nullptr;
  std::vector<std::pair<QWidget*, bool>> reports_;
};

TEST_F(MailboxWindowFocusTests, TabWithoutAHookFollowsQtsChainAndCountsAsKeyboard) {
  ASSERT_TRUE(window().makeFirstResponder(first_));
  EXPECT_FALSE(window().focusByKeyboard);
  // Drops the reports of the setup and of makeFirstResponder, so the exact comparison below sees
  // just the one move.
  reports_.clear();
  EXPECT_TRUE(window().selectKeyView(true, first_));
  EXPECT_EQ(window().focusWidget(), second_);
  EXPECT_TRUE(window().focusByKeyboard);
  EXPECT_EQ(reports_, (std::vector<std::pair<QWidget*, bool>>{{second_, true}}));
}

TEST_F(MailboxWindowFocusTests, TheHookChoosesTheNextViewAndAClickReportsTheCurrentFocusAsNotKeyboard) {
  // The hook skips the second field, which Qt's own chain would have chosen, so landing on the
  // third proves that the hook was followed.
  window().keyView = [this](bool forward, QWidget* from) -> QWidget* {
    EXPECT_EQ(from, first_);
    return forward ? third_ : nullptr;
  };
  ASSERT_TRUE(window().makeFirstResponder(first_));
  reports_.clear();
  EXPECT_TRUE(window().selectKeyView(true, first_));
  EXPECT_EQ(window().focusWidget(), third_);
  EXPECT_TRUE(window().focusByKeyboard);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.back(), std::make_pair(static_cast<QWidget*>(third_), true));

  // With moveKeyboard set, the window leaves the move to it.
  std::vector<QWidget*> moves;
  // This hook only notes where the focus should go. selectKeyView still returns true, yet the
  // focus stays on the third field because nobody moved it.
  window().moveKeyboard = [&](QWidget* to, QWidget*) { moves.push_back(to); };
  window().keyView = [this](bool, QWidget*) -> QWidget* { return second_; };
  EXPECT_TRUE(window().selectKeyView(false, third_));
  EXPECT_EQ(moves, std::vector<QWidget*>{second_});
  EXPECT_EQ(window().focusWidget(), third_);

  reports_.clear();
  ASSERT_NE(window().windowHandle(), nullptr);
  // The third field already has the focus, so the click moves nothing. A report must come all the
  // same, with the keyboard flag now false.
  const QPointF inside = window().windowHandle()->mapFromGlobal(third_->mapToGlobal(QPoint(3, 3)));
  QMouseEvent press(QEvent::MouseButtonPress, inside, third_->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window().windowHandle(), &press);
  EXPECT_FALSE(window().focusByKeyboard);
  ASSERT_FALSE(reports_.empty());
  EXPECT_EQ(reports_.front().second, false);
  // Ends the press, so Qt does not go on treating the button as held over the field.
  QMouseEvent release(QEvent::MouseButtonRelease, inside, third_->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window().windowHandle(), &release);
}

}  // namespace
}  // namespace letterwise
