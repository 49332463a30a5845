/*
 * Checks the keyboard shortcuts sheet, the support sheet and copying to the clipboard. The
 * shortcuts are first tested as a flat list of rows, then as the grid made from that list, then as
 * an open sheet closed from the keyboard. Sheets are held in a QPointer, which turns null when the
 * dialog is destroyed, so a test can ask afterwards whether the dialog is gone. Both kinds of
 * sheet are opened with and without a parent, as that changes how they are shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "LetterwiseKit/Help/HelpActions.hpp"
#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"
#include "LetterwiseKit/Help/SupportSheet.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace Sheet = KeyboardShortcutsSheet;

// Sends the key press straight to the widget, so keyboard focus plays no part. No release follows,
// so what is tested has to react to the press alone. Events posted by the reaction are handled
// before it returns.
void press(QWidget* widget, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &down);
  QApplication::processEvents();
}

// Gives null both for an empty cell and for a cell whose widget is not a label.
QLabel* labelAt(QGridLayout* grid, int row, int column) {
  auto* item = grid->itemAtPosition(row, column);
  return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

TEST(KeyboardShortcutsSheetTests, RowsAreAHeaderPerGroupThenItsShortcutsWithTheirMark) {
  const auto rows = Sheet::rows(KeyboardShortcuts::groups());
  ASSERT_EQ(rows.size(), 25u + 6u);
  EXPECT_EQ(rows[0], Sheet::Row(Sheet::Header{"Opening"}));
  EXPECT_EQ(rows[1], Sheet::Row(Sheet::Shortcut{"Ctrl+O", "Open a message, a mailbox or several at once", "standard"}));
  EXPECT_EQ(rows[2], Sheet::Row(Sheet::Shortcut{"Ctrl+Shift+O", "Open a folder of messages", ""}));
}

TEST(KeyboardShortcutsSheetTests, HeadersArePaddedAfterTheFirstAndTheListStopsGrowingAt540) {
  test::ensureWidgetApplication();
  auto made = Sheet::makeWindow(KeyboardShortcuts::groups());
  // The dialog has no parent, so the test owns it. The grid, the list and the button in made
  // belong to the dialog and can be used only while it lives.
  std::unique_ptr<QDialog> owner(made.window);
  auto* first = labelAt(made.grid, 0, 0);
  // Grid rows follow the flat list: the first header is in row 0 and its five shortcuts in rows 1
  // to 5, so the second header is in row 6.
  auto* second = labelAt(made.grid, 6, 0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->text(), "Opening");
  EXPECT_EQ(first->contentsMargins().top(), 0);
  EXPECT_EQ(second->text(), "Finding your way");
  EXPECT_EQ(second->contentsMargins().top(), 14);
  EXPECT_EQ(second->accessibleName(), "Finding your way, a group of shortcuts");
  // Column 2 holds the mark. Row 1 is the shortcut marked "standard" and row 2 the one with an
  // empty mark, which gets no spoken name.
  EXPECT_EQ(labelAt(made.grid, 1, 2)->accessibleName(), "the same in most Linux apps");
  EXPECT_EQ(labelAt(made.grid, 2, 2)->accessibleName(), "");
  EXPECT_EQ(made.done->text(), "Done");
  EXPECT_TRUE(made.done->isDefault());
  EXPECT_LE(made.list->height(), 540);
  EXPECT_EQ(made.window->windowTitle(), "Keyboard Shortcuts");
  made.window->adjustSize();
  made.window->grab().save(QString::fromStdString((test::testOutputDir() / "keyboard-shortcuts-sheet.png").string()));

  // A long table scrolls inside its 540 points.
  std::vector<KeyboardShortcutGroup> many(12, KeyboardShortcuts::groups()[2]);
  // Twelve copies of one group need more than 540 in height, so the list stays at its limit while
  // the widget inside it is taller.
  auto tall = Sheet::makeWindow(many);
  std::unique_ptr<QDialog> tallOwner(tall.window);
  EXPECT_EQ(tall.list->height(), 540);
  EXPECT_GT(tall.list->widget()->sizeHint().height(), 540);
}

TEST(KeyboardShortcutsSheetTests, EscapeAndReturnCloseTheSheetWithOrWithoutItsParent) {
  test::ensureWidgetApplication();
  for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
    QWidget parent;
    parent.show();
    QPointer<QDialog> onParent = Sheet::present(&parent);
    ASSERT_TRUE(onParent);
    EXPECT_EQ(onParent->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(onParent->isVisible());
    press(onParent, key);
    // No event loop runs here, so a deletion asked for with deleteLater happens only when its
    // event is delivered by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // On a parent it is enough that the sheet is hidden, as the parent will destroy it. The one
    // below has no parent and must have deleted itself.
    EXPECT_TRUE(!onParent || !onParent->isVisible());

    QPointer<QDialog> alone = Sheet::present(nullptr);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->isVisible());
    press(alone, key);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alone) << "closed and let go";
  }
}

TEST(SupportSheetTests, TheDetailsShowBelowTheTextAndAnyOtherEndIsCancel) {
  test::ensureWidgetApplication();
  using Choice = HelpLinks::SupportPrompt::Choice;
  const auto prompt = HelpLinks::supportPrompt(HelpLinks::SupportFacts::ofThisProcess("1.0"));
  // The three ends of the dialog: -1 rejects it, 0 clicks Copy Details and 1 clicks Close. Round 0
  // also runs without a parent, which makes the dialog modal to the whole application.
  for (int pressed = -1; pressed < 2; ++pressed) {
    QWidget parent;
    std::vector<Choice> answers;
    QPointer<QDialog> dialog = SupportSheet::present(prompt, pressed == 0 ? nullptr : &parent,
                                                     [&answers](Choice choice) { answers.push_back(choice); });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), pressed == 0 ? Qt::ApplicationModal : Qt::WindowModal);
    auto* body = dialog->findChild<QLabel*>(QStringLiteral("body"));
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text().toStdString(), prompt.body + "\n\n" + prompt.details);
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "Copy Details");
    EXPECT_EQ(buttons[1]->text(), "Close");
    if (pressed == 1) {
      dialog->adjustSize();
      dialog->grab().save(QString::fromStdString((test::testOutputDir() / "contact-support.png").string()));
    }
    if (pressed < 0)
      dialog->reject();
    else
      buttons[pressed]->click();
    const Choice expected[] = {Choice::copy, Choice::cancel};
    EXPECT_EQ(answers, std::vector<Choice>{pressed < 0 ? Choice::cancel : expected[pressed]});
    // The dialog may have deleted itself already, and the QPointer is null then. If not, it goes
    // here, while the answers its callback refers to still exist.
    if (dialog) delete dialog;
  }
}

TEST(HelpActionsTests, CopyingLeavesTheClipboardHoldingTheTextAlone) {
  test::ensureWidgetApplication();
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The clipboard takes ownership in setMimeData, so the test never deletes this. It carries two
  // formats besides plain text, and a copy that only added its text would leave them behind.
  auto* old = new QMimeData;
  old->setHtml(QStringLiteral("<b>old</b>"));
  old->setData(QStringLiteral("application/x-other"), "x");
  clipboard->setMimeData(old);
  HelpActions::copy("Letterwise 1.0\n", clipboard);
  EXPECT_EQ(clipboard->text(), "Letterwise 1.0\n");
  EXPECT_FALSE(clipboard->mimeData()->hasHtml());
  EXPECT_FALSE(clipboard->mimeData()->hasFormat(QStringLiteral("application/x-other")));
}

}  // namespace
}  // namespace letterwise
