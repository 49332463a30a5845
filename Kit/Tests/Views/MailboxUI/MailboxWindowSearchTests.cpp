/*
 * Drives a whole mailbox window through its search field, its focus order and its scope menu, then
 * reads the results back from the model, the list and the reader. The fixture builds a controller
 * on the model of the base fixture and hooks into the model's change callback, so a test can tell
 * whether a step made the model report. Messages get in by opening files, waiting for the sources
 * and answering the summary batch by hand. After that, text, keys and clicks are sent straight to
 * the widgets and take effect before the next line runs.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <QWindow>

#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

class MailboxWindowSearchTests : public test::MailboxModelTest {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // These defaults are shared by the whole class, not held by one controller. They are set
    // before the controller is made, so its window works with settings inside the test's own
    // folder.
    MailboxWindowController::setFrameDefaults(UserSettings("app.letterwise.mac", folder_.path() / "settings"));
    controller_ = std::make_unique<MailboxWindowController>(model_, InspectorSections{});
    // Counts the model's reports on their way to the controller.
    auto forward = model_->onChange;
    // Installed after the controller exists, because the callback copied just above has to be the
    // controller's. Each change is recorded and then passed on; without the forward call the
    // window would not follow the model.
    model_->onChange = [this, forward](const MailboxModel::Change& change) {
      changes_.push_back(change);
      forward(change);
    };
  }
  void TearDown() override {
    // The controller goes first, so it does not outlive the defaults it was made with.
    controller_.reset();
    MailboxWindowController::setFrameDefaults(std::nullopt);
  }

  MailboxWindowController& c() { return *controller_; }
  void showWindow() {
    c().window()->show();
    c().window()->activateWindow();
    QApplication::processEvents();
  }
  // Puts three files in one folder, so a single source yields three rows. The summaries are handed
  // over in one batch and become the rows that the tests search. A failed ASSERT in here leaves
  // only this helper, and the calling test goes on.
  void openThree() {
    const fs::path inbox = folder_.folder("Inbox");
    for (const char* name : {"a.eml", "b.eml", "c.eml"}) eml(std::string("Inbox/") + name);
    c().open({inbox}, false, false);
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
    answerBatchWith({summary("Apples"), summary("Bananas"), summary("Cherries")});
    QApplication::processEvents();  // the toolbar lays out its new items
  }
  // Delivers the press synchronously to the target, whether or not it has the focus. No release
  // follows.
  static void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
  }
  // Asks the window, which remembers its focused child even while it isn't the active window;
  // QApplication would answer null then.
  QWidget* focused() { return c().window()->focusWidget(); }
  QWidget* table() { return c().list()->table(); }
  QWidget* text() { return c().preview()->textView(); }

  std::unique_ptr<MailboxWindowController> controller_;
  std::vector<MailboxModel::Change> changes_;
};

TEST_F(MailboxWindowSearchTests, EscapeEmptiesTheFieldListsEveryRowAndMovesToTheList) {
  showWindow();
  openThree();
  c().focusSearch();
  EXPECT_EQ(focused(), c().searchField());
  // Only "Bananas" contains "ban", so one row of three is left. Model and reader both have the
  // query without events being processed in between.
  c().searchField()->setText(QStringLiteral("ban"));
  EXPECT_EQ(model_->query(), "ban");
  EXPECT_EQ(model_->visible().size(), 1u);
  EXPECT_EQ(c().reader()->query, "ban");
  press(c().searchField(), Qt::Key_Escape);
  EXPECT_TRUE(c().searchField()->text().isEmpty());
  EXPECT_EQ(model_->visible().size(), 3u);
  EXPECT_EQ(focused(), table());
  // In an empty field Escape only moves.
  c().focusSearch();
  // Cleared so that whatever is recorded next can only come from the second Escape.
  changes_.clear();
  press(c().searchField(), Qt::Key_Escape);
  EXPECT_EQ(focused(), table());
  EXPECT_TRUE(changes_.empty());
}

// A search that finds nothing leaves the reader blank, with no word about matches; the rows
// come back with the search cleared and the first is shown.
TEST_F(MailboxWindowSearchTests, NoHitsLeaveTheReaderBlank) {
  showWindow();
  openThree();
  LoadedMessage apples;
  apples.message.subject = "Apples";
  apples.message.text = "Apples are red.";
  // Answers the load for the row shown first. Its result reaches the reader when the pending work
  // is run, and the reader has to show a message here or its going blank later would prove
  // nothing.
  client_.answerLoad(ParseClient::LoadOutcome::loaded(apples));
  main_.runPending();
  ASSERT_TRUE(c().reader()->showingMessage);

  c().searchField()->setText(QStringLiteral("zzz"));
  QApplication::processEvents();
  EXPECT_TRUE(model_->visible().empty());
  EXPECT_FALSE(c().shownRow());
  EXPECT_FALSE(c().reader()->showingMessage);
  EXPECT_TRUE(c().reader()->matchStrip()->isHidden());
  EXPECT_TRUE(c().preview()->textView()->toPlainText().isEmpty());
  EXPECT_FALSE(c().validateMenuItem(MailboxWindowController::Command::exportPDF));
  // The picture is kept for looking at; the test checks only that it could be saved.
  const QImage picture = c().window()->grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "mailbox-window-no-hits.png").string())));

  c().searchField()->clear();
  main_.runPending();
  ASSERT_EQ(model_->visible().size(), 3u);
  EXPECT_EQ(c().shownRow(), model_->visible().front());
}

TEST_F(MailboxWindowSearchTests, TabSkipsHiddenPanesAndShiftTabWrapsToTheReaderAndAClickEndsTheRing) {
  showWindow();
  openThree();
  // With the sidebar away three stops are left: field, list and text. Tab goes from the field to
  // the list, Shift-Tab from the field wraps round to the text, and Tab from the text returns to
  // the field.
  c().toggleSidebar();
  c().focusSearch();
  press(c().searchField(), Qt::Key_Tab);
  EXPECT_EQ(focused(), table());
  EXPECT_TRUE(c().window()->focusByKeyboard);
  EXPECT_TRUE(c().showsFocusRing(table()));
  EXPECT_FALSE(c().showsFocusRing(text()));

  // A click in the list keeps the focus there but takes the ring away.
  QWidget* viewport = c().list()->table()->viewport();
  const QPointF global = viewport->mapToGlobal(QPointF(10, 10));
  // The click is sent to the native window and not to the viewport, so it passes through the
  // window's own handling on its way. It therefore needs a position relative to that window
  // besides the global one.
  const QPointF local = c().window()->windowHandle()->mapFromGlobal(global.toPoint());
  QMouseEvent click(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(c().window()->windowHandle(), &click);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(c().window()->windowHandle(), &release);
  EXPECT_FALSE(c().window()->focusByKeyboard);
  EXPECT_FALSE(c().showsFocusRing(table()));

  c().focusSearch();
  press(c().searchField(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(focused(), text());
  press(text(), Qt::Key_Tab);
  EXPECT_EQ(focused(), c().searchField());
  // Asking for the next view moves nothing, and without a view to start from there is no answer.
  EXPECT_EQ(c().keyView(true, c().searchField()), table());
  EXPECT_EQ(c().keyView(true, nullptr), nullptr);
}

// A single message has no list to stop at, so Tab goes from the field directly to the text.
TEST_F(MailboxWindowSearchTests, TabFromTheFieldOfASingleMessageGoesToItsText) {
  showWindow();
  c().open({eml("lone.eml")}, false, false);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  QApplication::processEvents();
  c().focusSearch();
  ASSERT_EQ(focused(), c().searchField());
  press(c().searchField(), Qt::Key_Tab);
  EXPECT_EQ(focused(), text());
}

TEST_F(MailboxWindowSearchTests, ScopesComeFromTheFieldsMenuAndTheCurrentOneChangesNothing) {
  openThree();
  QMenu* menu = c().scopeMenu();
  const QList<QAction*> items = menu->actions();
  // The disabled heading takes index 0, so the scopes stand at 1 to 4.
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[0]->text().toStdString(), "Search In");
  EXPECT_FALSE(items[0]->isEnabled());
  std::vector<std::string> titles;
  for (int i = 1; i < 5; ++i) titles.push_back(items[i]->text().toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"All", "Subject", "From", "Body (opened messages)"}));
  EXPECT_TRUE(items[1]->isChecked());

  changes_.clear();
  items[1]->trigger();  // the scope already on
  EXPECT_TRUE(changes_.empty());

  // The menu is fetched again for each check, so the test holds whether its actions are updated or
  // built anew.
  c().scopeMenu()->actions()[4]->trigger();
  EXPECT_EQ(model_->scope(), MailboxModel::SearchScope::body);
  EXPECT_EQ(c().searchField()->placeholderText().toStdString(), "Search Body");
  EXPECT_TRUE(c().scopeMenu()->actions()[4]->isChecked());
  EXPECT_FALSE(c().scopeMenu()->actions()[1]->isChecked());
}

// With nothing open the focus rests on the drop zone's button, and asking for the search must not
// take it away.
TEST_F(MailboxWindowSearchTests, FocusSearchInAnEmptyWindowDoesNothing) {
  showWindow();
  ASSERT_EQ(focused(), c().dropZone()->openButton());
  c().focusSearch();
  EXPECT_EQ(focused(), c().dropZone()->openButton());
  EXPECT_EQ(c().searchField()->toolTip().toStdString(), "Search these messages (Ctrl+F)");
  EXPECT_EQ(c().searchField()->accessibleName().toStdString(), "Search messages");
}

}  // namespace
}  // namespace letterwise
