/*
 * Drives a status line and its failure view through replaceable hooks, so no test waits on a real
 * clock. A call to show() can queue timers, start a popover or change the text, and the fixture
 * records what reached its hooks in vectors and counters that the test then reads. Time passes
 * only when a test calls runTimer() or pendingFade(), in whatever order it wants to prove
 * harmless. The identity string given last to show() ties repeated calls to one outcome, and much
 * of what is checked is which outcomes may appear again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include "LetterwiseKit/Settings/SettingsForm.hpp"
#include "LetterwiseKit/Settings/StatusLine.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

using Kind = StatusLine::Kind;

// A status line whose clock, animation, announcements and popovers are recorded, and run
// only when the test says.
class StatusLineTests : public ::testing::Test {
 protected:
  struct Timer {
    double seconds;
    std::function<void()> block;
  };

  void SetUp() override {
    // Qt needs the application object before the first QWidget is built, so this comes before the
    // anchor and the line.
    test::ensureWidgetApplication();
    anchor = std::make_unique<QWidget>();
    line = std::make_unique<StatusLine>(SettingsForm::help(""));
    line->schedule = [this](double seconds, std::function<void()> block) { timers.push_back({seconds, block}); };
    line->post = [this](QObject*, const std::string& sentence, int priority) {
      announced.push_back(sentence);
      // Each announcement's priority is checked here, so the tests need to compare only the
      // sentences.
      EXPECT_EQ(priority, 90);
    };
    line->reduceMotion = [this] { return reduceMotion; };
    line->animateOut = [this](QWidget*, double seconds, std::function<void()> completion) {
      fades.push_back(seconds);
      // There is one slot: a second fade started before the test calls pendingFade() would replace
      // the first completion.
      pendingFade = completion;
    };
    line->present = [this](Popover*, QWidget*) {
      // Counts attempts, including those answered with false, so a refused popover still raises
      // the number.
      ++presentations;
      return presentAnswers;
    };
    line->anchor = [this] { return anchor.get(); };
  }

  void TearDown() override {
    // The line goes first because its hooks capture this fixture and hand out the anchor. No event
    // loop runs here, so whatever was left to deleteLater() is deleted only by the flush that
    // follows.
    line.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Runs the timers due at `seconds` (each scheduled from the moment it was, as a table of delays).
  void runTimer(double seconds) {
    for (std::size_t i = 0; i < timers.size(); ++i) {
      // The oldest entry with exactly this delay that has not run yet is taken. With 0.5, 3.0,
      // 0.5, 3.0 queued, a second runTimer(3.0) reaches the fourth entry.
      if (timers[i].seconds == seconds && timers[i].block) {
        // Moved out before the call, since the block may schedule another timer and so reallocate
        // the vector. The emptied entry keeps its place, which makes timers.size() the number ever
        // scheduled.
        auto block = std::move(timers[i].block);
        timers[i].block = nullptr;
        block();
        return;
      }
    }
    ADD_FAILURE() << "no timer for " << seconds;
  }

  void dismissByUser() {
    // A failed ASSERT leaves only this helper, not the test that called it; it keeps the next line
    // from using a null view.
    ASSERT_NE(line->failure(), nullptr);
    line->failure()->onDismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::unique_ptr<QWidget> anchor;
  std::unique_ptr<StatusLine> line;
  std::vector<Timer> timers;
  std::vector<std::string> announced;
  std::vector<double> fades;
  std::function<void()> pendingFade;
  bool reduceMotion = false;
  int presentations = 0;
  bool presentAnswers = true;
};

TEST_F(StatusLineTests, TheSameProgressWordsTwiceStartNothing) {
  line->show("Switching the preview…", "Switching…", std::nullopt, Kind::progress);
  line->show("Switching the preview…", "Switching…", std::nullopt, Kind::progress);
  // Progress is neither announced nor timed out: it stays until another call replaces or clears
  // it.
  EXPECT_TRUE(timers.empty());
  EXPECT_EQ(line->field()->text(), "Switching…");
  EXPECT_EQ(line->field()->toolTip(), "Switching the preview…");
  EXPECT_TRUE(line->isShowing());
  EXPECT_FALSE(line->isCheckShown());

  // Empty progress words are how a caller clears the line.
  line->show("", "", std::nullopt, Kind::progress);
  EXPECT_FALSE(line->isShowing());
  EXPECT_EQ(line->view()->maximumWidth(), 78);
}

TEST_F(StatusLineTests, ASuccessShowsChangedAnnouncesThenFadesAndIsNotShownAgain) {
  line->show("Letterwise now opens .eml files.", "", std::nullopt, Kind::success, "7");
  // With no short text given, a success falls back to this word, while the full sentence is kept
  // for the announcement.
  EXPECT_EQ(line->field()->text(), "Changed");
  EXPECT_TRUE(line->isCheckShown());
  // show() queues both at once: the announcement after 0.5 seconds and the start of the fade after
  // 3.
  ASSERT_EQ(timers.size(), 2u);
  EXPECT_EQ(timers[0].seconds, 0.5);
  EXPECT_EQ(timers[1].seconds, 3.0);

  runTimer(0.5);
  EXPECT_EQ(announced, std::vector<std::string>{"Letterwise now opens .eml files."});
  runTimer(3.0);
  EXPECT_EQ(fades, std::vector<double>{0.4});
  EXPECT_TRUE(line->isShowing()) << "still fading";
  // The line counts as showing until the fade's completion runs, so it is this call that hides it.
  pendingFade();
  EXPECT_FALSE(line->isShowing());

  // Seen once: the same identity again shows nothing.
  line->show("", "", std::nullopt, Kind::progress);
  line->show("Letterwise now opens .eml files.", "", std::nullopt, Kind::success, "7");
  EXPECT_FALSE(line->isShowing());
  // Still the two from the first showing, as timers that have run stay in the vector: neither the
  // clearing nor the repeat scheduled one.
  EXPECT_EQ(timers.size(), 2u);
}

TEST_F(StatusLineTests, ReducedMotionHidesAtOnceAndAHiddenLineAnnouncesNothing) {
  reduceMotion = true;
  line->show("Changed back.", "", std::nullopt, Kind::success);
  line->show("", "", std::nullopt, Kind::progress);
  line->show("Done.", "", std::nullopt, Kind::success);
  // Two for each success, in the order 0.5, 3.0, 0.5, 3.0; the clearing between them adds none.
  ASSERT_EQ(timers.size(), 4u);
  runTimer(0.5);  // the first success's: no longer current
  // This is the first success's too. It must not hide the second, which is on the line by now.
  runTimer(3.0);
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(fades.empty());
  EXPECT_TRUE(line->isShowing());
  // The second success's own timer: with reduced motion the line is hidden directly and animateOut
  // is never called.
  runTimer(3.0);
  EXPECT_TRUE(fades.empty());
  EXPECT_FALSE(line->isShowing());
  // Run after the hiding on purpose, to show that an announcement checks whether its status is
  // still there.
  runTimer(0.5);
  EXPECT_TRUE(announced.empty()) << "hidden by then";
}

TEST_F(StatusLineTests, AnotherStatusWithinTheHoldMeansNoFade) {
  line->show("Changed.", "", std::nullopt, Kind::success, "1");
  line->show("Switching…", "Switching…", std::nullopt, Kind::progress, "2");
  // Both timers belong to the success that the progress replaced, so each must find itself out of
  // date and do nothing.
  runTimer(0.5);
  runTimer(3.0);
  EXPECT_TRUE(announced.empty());
  EXPECT_TRUE(fades.empty());
  EXPECT_EQ(line->field()->text(), "Switching…");
}

TEST_F(StatusLineTests, AFailureNotPresentedIsRememberedNowhere) {
  presentAnswers = false;
  // The popover is tried and refused, so identity 4 must not count as presented; otherwise the
  // next call would stay silent.
  line->show("The switch failed.", "", std::string("exit 3"), Kind::failure, "4");
  EXPECT_EQ(presentations, 1);
  EXPECT_EQ(line->failure(), nullptr);
  presentAnswers = true;
  line->show("The switch failed.", "", std::string("exit 3"), Kind::failure, "4");
  EXPECT_EQ(presentations, 2);
  ASSERT_NE(line->failure(), nullptr);
  EXPECT_EQ(line->failure()->message()->text(), "The switch failed.");
  // A failure lives in its popover and leaves the line itself empty.
  EXPECT_FALSE(line->isShowing());
  // Presented already: the same failure again presents nothing more.
  line->show("The switch failed.", "", std::string("exit 3"), Kind::failure, "4");
  EXPECT_EQ(presentations, 2);
  // Failures are announced after the same half second as successes.
  runTimer(0.5);
  EXPECT_EQ(announced, std::vector<std::string>{"The switch failed."});
}

TEST_F(StatusLineTests, AFailureTheUserClosedNeverReturnsForItsIdentity) {
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  dismissByUser();
  EXPECT_EQ(line->failure(), nullptr);
  // Neither the pane leaving nor a cleared line may undo the user's close, so the count stays at
  // the one presentation made at the start.
  line->controlWillLeaveTheScreen();
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  line->show("", "", std::nullopt, Kind::progress);
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  EXPECT_EQ(presentations, 1);
  // A success of the same outcome shows nothing either.
  const auto timersBefore = timers.size();
  // The kind differs but the identity is still 4, and that alone keeps both the text and the
  // timers away.
  line->show("Letterwise previews .eml files.", "", std::nullopt, Kind::success, "4");
  EXPECT_FALSE(line->isShowing());
  EXPECT_EQ(timers.size(), timersBefore);
  // A new outcome does.
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "5");
  EXPECT_EQ(presentations, 2);
}

TEST_F(StatusLineTests, AFailureClosedBecauseThePaneLeftReturnsAtTheNextShow) {
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  ASSERT_NE(line->failure(), nullptr);
  // This close comes from the program, not from the user, so the identity stays open and the next
  // show() presents it a second time.
  line->controlWillLeaveTheScreen();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(line->failure(), nullptr);
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  EXPECT_EQ(presentations, 2);
  EXPECT_NE(line->failure(), nullptr);
  // Escape on the failure view is the user's close.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // Sent straight to the view, so the test depends on neither focus nor a visible window.
  QCoreApplication::sendEvent(line->failure(), &escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(line->failure(), nullptr);
  line->controlWillLeaveTheScreen();
  line->show("", "", std::nullopt, Kind::progress);
  line->show("The switch failed.", "", std::nullopt, Kind::failure, "4");
  EXPECT_EQ(presentations, 2);
}

TEST_F(StatusLineTests, WithoutAnAnchorAFailureWaitsForTheNextRender) {
  line->anchor = [] { return nullptr; };
  line->show("The switch failed.", "", std::nullopt, Kind::failure);
  // Without an anchor the present hook is not even called, and nothing is remembered, so the same
  // words are presented once an anchor exists.
  EXPECT_EQ(presentations, 0);
  line->anchor = [this] { return anchor.get(); };
  line->show("The switch failed.", "", std::nullopt, Kind::failure);
  EXPECT_EQ(presentations, 1);
}

TEST_F(StatusLineTests, TheDefaultPresentRefusesAnAnchorOffTheScreen) {
  // A line of its own with the default hooks, since the fixture's present would accept any anchor.
  // The widget is never shown, which is what the default must refuse.
  StatusLine plain(SettingsForm::help(""));
  QWidget hidden;
  plain.anchor = [&] { return &hidden; };
  plain.show("The switch failed.", "", std::nullopt, Kind::failure);
  EXPECT_EQ(plain.failure(), nullptr);
}

TEST(FailureViewTests, DetailsOnlyWhenThereAreSomeAndOpeningThemGrowsTheView) {
  test::ensureWidgetApplication();
  FailureView bare("The switch failed.", std::nullopt);
  EXPECT_FALSE(bare.offersDetails());
  // An empty string counts as no details, just like an absent one.
  FailureView empty("The switch failed.", std::string());
  EXPECT_FALSE(empty.offersDetails());

  FailureView view("The switch failed.", std::string("qlmanage exited with status 3\nline two"));
  EXPECT_TRUE(view.offersDetails());
  EXPECT_EQ(view.sizeHint().width(), 332);
  EXPECT_TRUE(view.details()->isHidden());
  EXPECT_TRUE(view.details()->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(view.detailsButton()->accessibleName(), "Details");
  int resized = 0;
  view.onResize = [&] { ++resized; };
  const int closed = view.sizeHint().height();
  // Checking the button opens the details and calls onResize once, which lets a host follow the
  // new height.
  view.detailsButton()->setChecked(true);
  EXPECT_EQ(resized, 1);
  EXPECT_FALSE(view.details()->isHidden());
  EXPECT_GT(view.sizeHint().height(), closed);
  // The label toggles the same state as the button, so a click on it closes the details again and
  // restores the first height.
  view.clickedDetailsLabel();
  EXPECT_EQ(resized, 2);
  EXPECT_EQ(view.sizeHint().height(), closed);
}

}  // namespace
}  // namespace letterwise
