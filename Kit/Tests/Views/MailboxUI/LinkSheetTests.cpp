/*
 * Checks the sheet that asks before a link is opened, first as built widgets and then by the
 * answers it gives. Every test starts from the same prompt. On a window, present returns at once
 * and the answer arrives later through the callback; without one, it blocks until the answer is
 * given. Answers are collected in a vector and compared whole, so a missing answer fails just as a
 * second one does.
 */
#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

using Choice = LinkPrompt::Choice;

// The order of the buttons matters, as the tests press them by index: 0 opens, 1 copies and 2
// cancels. Without a named domain the sheet has no warning.
LinkPrompt prompt(std::optional<std::string> namedDomain = std::nullopt) {
  LinkPrompt p;
  p.title = "Open this link?";
  p.notes = {"It goes to example.com.", "Links can be dangerous."};
  p.address = "https://example.com/a/very/long/path";
  p.namedDomain = std::move(namedDomain);
  p.buttons = {{Choice::open, "Open Link"}, {Choice::copy, "Copy Link"}, {Choice::cancel, "Cancel"}};
  return p;
}

class LinkSheetTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

TEST_F(LinkSheetTests, TheSheetShowsThePromptInItsOrderAndWarnsOnlyForANamedDomain) {
  LinkSheet::Sheet plain = LinkSheet::make(prompt());
  EXPECT_FALSE(plain.warning);
  EXPECT_EQ(plain.title->text().toStdString(), "Open this link?");
  // The notes share one label, with an empty line between them.
  EXPECT_EQ(plain.notes->text().toStdString(), "It goes to example.com.\n\nLinks can be dangerous.");
  EXPECT_EQ(plain.address->toPlainText().toStdString(), "https://example.com/a/very/long/path");
  EXPECT_TRUE(plain.address->isReadOnly());
  EXPECT_EQ(plain.address->size(), QSize(420, 60));
  EXPECT_EQ(plain.address->accessibleName().toStdString(), "Link address");
  ASSERT_EQ(plain.buttons.size(), 3u);
  EXPECT_EQ(plain.buttons[0]->text().toStdString(), "Open Link");
  EXPECT_EQ(plain.buttons[1]->text().toStdString(), "Copy Link");
  EXPECT_EQ(plain.buttons[2]->text().toStdString(), "Cancel");
  EXPECT_TRUE(plain.buttons[0]->isDefault());
  EXPECT_FALSE(plain.buttons[1]->isDefault());

  LinkSheet::Sheet warning = LinkSheet::make(prompt("bank.example"));
  EXPECT_TRUE(warning.warning);
  EXPECT_EQ(warning.icon->accessibleName().toStdString(), "Warning");
  EXPECT_NE(warning.icon->pixmap().toImage(), plain.icon->pixmap().toImage());
  // These dialogs have no parent, so the test deletes them, and the widgets inside go with them.
  delete plain.dialog;
  delete warning.dialog;
}

TEST_F(LinkSheetTests, OnAWindowEachButtonAnswersItsChoiceOnceAndClosingAnswersCancel) {
  QMainWindow window;
  window.show();
  // Rounds 0 to 2 click the buttons in order, and round 3 closes the dialog without a button,
  // which has to answer cancel as round 2 does.
  for (int pressed = 0; pressed < 4; ++pressed) {
    std::vector<Choice> answers;
    LinkSheet::present(prompt(), &window, [&](Choice c) { answers.push_back(c); });
    EXPECT_TRUE(answers.empty());  // window-modal: present returned at once
    auto* dialog = window.findChild<QDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    if (pressed < 3) {
      dialog->findChildren<QPushButton*>()[pressed]->click();
    } else {
      dialog->close();  // Escape and the close button end the dialog this way
    }
    QApplication::processEvents();
    const std::vector<Choice> expected{std::array{Choice::open, Choice::copy, Choice::cancel, Choice::cancel}[pressed]};
    EXPECT_EQ(answers, expected) << pressed;
    // The old dialog must be destroyed before the next round, or findChild could return it instead
    // of the new one.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LinkSheetTests, ASheetWhoseWindowGoesAnswersCancelOnce) {
  auto* window = new QMainWindow;
  window->show();
  std::vector<Choice> answers;
  LinkSheet::present(prompt(), window, [&](Choice c) { answers.push_back(c); });
  // The dialog is destroyed along with its window, with no button pressed, and the caller still
  // has to hear cancel.
  delete window;
  EXPECT_EQ(answers, std::vector<Choice>{Choice::cancel});
}

TEST_F(LinkSheetTests, WithoutAWindowTheAnswerComesBeforePresentReturns) {
  std::vector<Choice> answers;
  // Queued before present is called, because present doesn't return until the dialog ends. The
  // timer fires in the dialog's own event loop, finds it as the active modal widget and clicks
  // Copy Link.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog) dialog->findChildren<QPushButton*>()[1]->click();
  });
  LinkSheet::present(prompt(), nullptr, [&](Choice c) { answers.push_back(c); });
  EXPECT_EQ(answers, std::vector<Choice>{Choice::copy});
  // Lets a deletion the dialog has put off take place before the test ends.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace letterwise
