/*
 * Feeds messages to a ProblemView and checks which parts show, where they sit and what their
 * buttons report. A test sets onAction first if it wants remedy buttons, then calls show with a
 * message, then fit with a width; geometry is read after fit, since that call does the layout and
 * returns the height it needs. Visibility is read with isHidden, a child's own flag, so it answers
 * even when the panel is not on screen. The last tests also save pictures of the panel to the test
 * output folder.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include "LetterwiseKit/Problems/ProblemView.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

using A = UserMessage::Action;

class ProblemViewTests : public ::testing::Test {
 protected:
  // Qt cannot construct a widget before the application object exists, so it is ensured ahead of
  // each test body.
  void SetUp() override { test::ensureWidgetApplication(); }

  // Headline and reason are fixed, so tests vary only the parts that change the layout. A nullopt
  // next step leaves its label hidden, and empty details leave the Details button hidden.
  static UserMessage message(std::optional<std::string> nextStep, std::vector<A> actions, std::string details) {
    return UserMessage("This email can’t be opened.", "The file is damaged.", std::move(nextStep), std::move(actions),
                       std::move(details));
  }
};

// The first row below the widget. QRect::bottom() is one less, which would put the gaps off by
// one: a widget at y 20 with height 10 gives 30 here, so a neighbour at 38 is 8 away.
int bottom(const QWidget* widget) { return widget->geometry().y() + widget->geometry().height(); }

TEST_F(ProblemViewTests, ButtonsSitEightBelowTheReasonOrFourteenBelowTheNextStep) {
  ProblemView panel;
  panel.onAction = [](A) {};
  panel.show(message(std::nullopt, {A::tryAgain}, "details"));
  panel.fit(400);
  EXPECT_TRUE(panel.nextStep()->isHidden());
  EXPECT_EQ(panel.buttonRow()->y() - bottom(panel.reason()), 8);

  // The same panel is used again, so show must also bring back the label that the first message
  // hid. The buttons are now measured from the next step, not from the reason.
  panel.show(message("Try another copy.", {A::tryAgain}, "details"));
  panel.fit(400);
  EXPECT_FALSE(panel.nextStep()->isHidden());
  EXPECT_EQ(panel.nextStep()->y() - bottom(panel.reason()), 8);
  EXPECT_EQ(panel.buttonRow()->y() - bottom(panel.nextStep()), 14);
  EXPECT_EQ(panel.reason()->y() - bottom(panel.headline()), 8);
}

TEST_F(ProblemViewTests, ActionButtonsOnlyForAnOwnerThatActs) {
  // `owner` decides whether onAction is set, `buttons` lists the expected object names in order,
  // and `rowShown` concerns the row that holds both the remedies and Details.
  struct Case {
    const char* name;
    bool owner;
    std::vector<A> actions;
    std::string details;
    std::vector<QString> buttons;
    bool detailsShown;
    bool rowShown;
  };
  // The row shows as long as it holds something. Without an owner both remedies go, but Details
  // keeps the row; with an owner and no details, the remedy keeps it; with neither, the row hides.
  const std::vector<Case> cases = {
      {"no owner", false, {A::removeFromList, A::reopenFolder}, "d", {}, true, true},
      {"owner", true, {A::removeFromList, A::reopenFolder}, "d", {"removeFromList", "reopenFolder"}, true, true},
      {"nothing at all", true, {}, "", {}, false, false},
      {"actions without details", true, {A::tryAgain}, "", {"tryAgain"}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemView panel;
    // Set before show, so the owner is already in place when the message's buttons are chosen.
    if (c.owner) panel.onAction = [](A) {};
    panel.show(message(std::nullopt, c.actions, c.details));
    std::vector<QString> names;
    for (const auto* button : panel.actionButtons()) names.push_back(button->objectName());
    EXPECT_EQ(names, c.buttons);
    EXPECT_EQ(!panel.detailsButton()->isHidden(), c.detailsShown);
    EXPECT_EQ(!panel.buttonRow()->isHidden(), c.rowShown);
  }
}

TEST_F(ProblemViewTests, ButtonsActByTheirNamesAndTheFirstAnswersReturn) {
  ProblemView panel;
  std::vector<A> heard;
  panel.onAction = [&](A action) { heard.push_back(action); };
  panel.show(message(std::nullopt, {A::removeFromList, A::reopenFolder}, "d"));
  ASSERT_EQ(panel.actionButtons().size(), 2u);
  EXPECT_EQ(panel.actionButtons()[0]->text(), "Remove from list");
  panel.actionButtons()[1]->click();
  QPushButton stray("Stray");
  // acted finds the action from the button's object name. This name matches no action, so the call
  // must add nothing to `heard`, which keeps just the reopenFolder from the click above.
  stray.setObjectName("openSesame");
  panel.acted(stray);
  EXPECT_EQ(heard, std::vector<A>{A::reopenFolder});
  // Return belongs to the first remedy, through a shortcut on it.
  const auto shortcuts = panel.actionButtons()[0]->findChildren<QObject*>();
  // A plain push button has no child objects, so any child counts as the shortcut here. Giving the
  // second button a child for another purpose would fail the next check.
  EXPECT_FALSE(shortcuts.empty());
  EXPECT_TRUE(panel.actionButtons()[1]->findChildren<QObject*>().empty());
}

TEST_F(ProblemViewTests, DetailsOpenOnRequestAndCloseForTheNextMessage) {
  ProblemView panel;
  panel.show(message(std::nullopt, {}, "POSIX error 13"));
  EXPECT_TRUE(panel.details()->isHidden());
  // Fetched once and kept: state() is worked out anew at each call, so the same interface shows
  // the button opening and closing below.
  QAccessibleInterface* button = QAccessible::queryAccessibleInterface(panel.detailsButton());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->role(), QAccessible::Button);
  EXPECT_EQ(button->text(QAccessible::Name), "Details");
  EXPECT_TRUE(button->state().expandable);
  EXPECT_TRUE(button->state().collapsed);
  EXPECT_FALSE(button->state().expanded);
  panel.detailsButton()->click();
  EXPECT_FALSE(panel.details()->isHidden());
  EXPECT_TRUE(button->state().expanded);
  EXPECT_FALSE(button->state().collapsed);
  EXPECT_EQ(panel.details()->text(), "POSIX error 13");
  EXPECT_EQ(panel.details()->font().pixelSize(), 11);
  EXPECT_EQ(panel.headline()->font().pixelSize(), 15);
  // Details left open must not carry over to a new message, so show has to hide the text, uncheck
  // the button and update what assistive technology reads.
  panel.show(message(std::nullopt, {}, "another"));
  EXPECT_TRUE(panel.details()->isHidden());
  EXPECT_FALSE(panel.detailsButton()->isChecked());
  EXPECT_FALSE(button->state().expanded);
  // Pressing through assistive technology opens them too.
  button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(panel.detailsButton()->isChecked());
}

TEST_F(ProblemViewTests, ALongReasonNeedsMoreHeightWhenNarrow) {
  ProblemView panel;
  UserMessage long_ = message("Open it on its own.", {}, "");
  // The run of 40 letters cannot break at a space; the 30 sentences of 35 characters after it
  // bring the reason to 1091 characters, enough to wrap onto many lines at both widths.
  long_.reason = std::string(40, 'x') + " ";
  for (int i = 0; i < 30; ++i) long_.reason += "The file is damaged or unreadable. ";
  panel.show(long_);
  const int narrow = panel.fit(300);
  const int wide = panel.fit(560);
  EXPECT_GT(narrow, wide);
  // fit also sets the panel's width, and the latest call wins.
  EXPECT_EQ(panel.width(), 560);
}

TEST_F(ProblemViewTests, DrawsItsPictureInTheTestOutput) {
  ProblemView panel;
  panel.onAction = [](A) {};
  panel.show(UserMessage(
      MessageProblem(MessageProblem::Kind::cannotOpen, "The file “a.eml” couldn’t be opened: EACCES (13).")));
  // Opened before fit, so that the returned height includes the details text.
  panel.detailsButton()->click();
  const int height = panel.fit(520);
  panel.resize(520, height);
  const QImage picture = panel.grab().toImage();
  // An image's width counts device pixels, so 520 holds at a scale factor of one.
  EXPECT_EQ(picture.width(), 520);
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "problem-view.png").string())));
}

}  // namespace
}  // namespace letterwise

namespace letterwise {
namespace {

// A long path has nothing to break at: it breaks anywhere rather than run past a narrow
// panel's edge, and the panel grows to hold its lines. The text stays whole for copying.
TEST(ProblemDetailsTests, ALongPathBreaksInsideItselfToFitANarrowPanel) {
  test::ensureWidgetApplication();
  // 114 characters without a space, far more than fit on one line at the narrow width.
  const std::string path = "/home/someone/Mail/Archive/" + std::string(60, 'x') + "/Quarterly-report-final.msg";
  ProblemView panel;
  panel.show(UserMessage("This email can’t be opened.", "The file is damaged.", std::nullopt, {},
                         path + "\nNo such file or directory (ENOENT 2)"));
  panel.detailsButton()->click();
  for (int width : {220, 480}) {
    SCOPED_TRACE(width);
    const int height = panel.fit(width);
    ProblemDetails* details = panel.details();
    EXPECT_EQ(details->width(), width);
    // idealWidth is the width the laid-out lines really use, so a line that refused to break would
    // exceed the limit here even though the widget itself has the right width.
    EXPECT_LE(details->document()->idealWidth(), width);
    // The widget is exactly as tall as its wrapped lines need, so none is cut off and no empty
    // space is left.
    EXPECT_EQ(details->height(), details->heightForWidth(width));
    EXPECT_LE(details->geometry().bottom(), height);
    // Wrapping belongs to the layout alone: no break characters may enter the text, or a copied
    // path would be broken.
    EXPECT_EQ(details->text().toStdString(), path + "\nNo such file or directory (ENOENT 2)");
    panel.grab().save(QString::fromStdString(
        (test::testOutputDir() / ("problem-details-" + std::to_string(width) + ".png")).string()));
  }
  EXPECT_GT(panel.details()->heightForWidth(220), panel.details()->heightForWidth(480));
}

}  // namespace
}  // namespace letterwise
