/*
 * Tests the settings window: which pane it opens on, how its height follows the selected pane,
 * where it is placed, and the line that reports a broken settings file. Panes of a set height
 * stand in for the real ones, and the window's frame setter is replaced by one that records each
 * call and applies it at once. The selected pane and the frame live in a store in the temporary
 * folder, so a second controller shows what the first one left behind. The last tests need no
 * window and check the frame arithmetic on plain rectangles with made-up screens.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <boost/json.hpp>
#include <filesystem>

#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Settings/Store/SettingsNotice.hpp"
#include "LetterwiseKit/Settings/SettingsWindow.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// A pane of a given height that counts its renders.
class TallPane : public SettingsPane {
 public:
  TallPane(std::string title, int height) : SettingsPane(std::move(title), "gearshape"), height_(height) {}

  int renders = 0;
  QLabel* block = nullptr;

  void render() override { ++renders; }
  // Before the pane is built there is no block yet, so only the number is kept and build() uses it
  // later. Afterwards the block is resized too, and contentChanged() lets the window hear of it.
  void grow(int height) {
    height_ = height;
    if (block) block->setFixedHeight(height_);
    contentChanged();
  }

 protected:
  void build() override {
    block = new QLabel("content");
    block->setFixedHeight(height_);
    form().addRow("Row:", {block});
  }

 private:
  int height_;
};

// One request to change the window's frame, kept with the wish for an animation, which can't be
// read off the window afterwards.
struct FrameCall {
  SettingsRect frame;
  bool animated;
};

class SettingsWindowTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }

  UserSettings defaults() const { return UserSettings("app.letterwise.mac", folder.path()); }

  std::unique_ptr<SettingsWindowController> make() {
    std::vector<std::unique_ptr<SettingsPane>> panes;
    panes.push_back(std::make_unique<TallPane>("General", 100));
    panes.push_back(std::make_unique<TallPane>("Mail Files", 300));
    panes.push_back(std::make_unique<TallPane>("Preview", 150));
    auto controller = std::make_unique<SettingsWindowController>(std::move(panes), defaults());
    // The flag is recorded as asked for, but the frame is applied without animation, so a test can
    // read the final geometry on the next line. The hook is set after construction, so frames set
    // while the controller is being made are not in calls.
    controller->setFrame = [this](QWidget* window, const SettingsRect& frame, bool animated) {
      calls.push_back({frame, animated});
      SettingsWindowController::applyFrame(window, frame, false);
    };
    return controller;
  }

  TallPane& pane(SettingsWindowController& controller, int index) {
    // The unchecked cast holds because make() fills the window with this kind of pane only.
    return static_cast<TallPane&>(*controller.panes()[static_cast<std::size_t>(index)]);
  }

  test::TempDir folder;
  std::vector<FrameCall> calls;
};

TEST_F(SettingsWindowTests, OpensOnTheStoredPaneOrTheFirst) {
  // No pane has this title. The window falls back to the first pane and also writes its title over
  // the stored one.
  defaults().set("SettingsSelectedTab", "Nope");
  auto controller = make();
  EXPECT_EQ(controller->selectedPane().title(), "General");
  EXPECT_EQ(controller->window()->windowTitle(), "General");
  EXPECT_EQ(defaults().string("SettingsSelectedTab"), "General");
  EXPECT_EQ(pane(*controller, 0).renders, 2) << "once built, once selected";
  EXPECT_FALSE(pane(*controller, 1).isViewLoaded()) << "built when first shown";
  EXPECT_EQ(controller->window()->width(), 600);

  defaults().set("SettingsSelectedTab", "Mail Files");
  auto second = make();
  EXPECT_EQ(second->selectedPane().title(), "Mail Files");
  EXPECT_TRUE(second->tabs().tab(1)->isChecked());
  EXPECT_EQ(second->tabs().toolbar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST_F(SettingsWindowTests, SelectingByAnUnknownTitleChangesNothing) {
  auto controller = make();
  controller->select("Nope");
  EXPECT_EQ(controller->selectedPane().title(), "General");
  EXPECT_EQ(defaults().string("SettingsSelectedTab"), "General");

  controller->select("Preview");
  EXPECT_EQ(controller->selectedPane().title(), "Preview");
  EXPECT_EQ(controller->window()->windowTitle(), "Preview");
  EXPECT_EQ(defaults().string("SettingsSelectedTab"), "Preview");
  // One render comes from building the pane and one from selecting it, as with the first pane on
  // opening.
  EXPECT_EQ(pane(*controller, 2).renders, 2);

  // Only panes already built take part: General and Preview go from 2 renders to 3, while Mail
  // Files stays at 0 and is not built for the occasion.
  controller->render();
  EXPECT_EQ(pane(*controller, 0).renders, 3);
  EXPECT_EQ(pane(*controller, 1).renders, 0) << "never built";
  EXPECT_EQ(pane(*controller, 2).renders, 3);
}

TEST_F(SettingsWindowTests, TheWindowFitsTheSelectedPaneKeepingItsTopLeftCorner) {
  auto controller = make();
  QWidget* window = controller->window();
  // A known corner is set first, so later checks can tell that only the height changed.
  window->move(120, 80);
  window->show();
  const int generalHeight = window->height();

  // A pane not shown that grows leaves the window alone.
  controller->select("Mail Files");
  const int mailHeight = window->height();
  EXPECT_GT(mailHeight, generalHeight);
  EXPECT_EQ(window->pos(), QPoint(120, 80));
  calls.clear();
  // This growth is not lost: it changes nothing now but decides the height when General is
  // selected again at the end of the test.
  pane(*controller, 0).grow(400);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(window->height(), mailHeight);

  // The selected pane that grows moves the bottom edge only, with an animation while shown.
  pane(*controller, 1).grow(500);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].animated);
  EXPECT_EQ(window->pos(), QPoint(120, 80));
  // The block went from 300 to 500, so the window gains exactly 200.
  EXPECT_EQ(window->height(), mailHeight + 200);

  // Hidden, a switch is not animated.
  window->hide();
  calls.clear();
  controller->select("General");
  // Without a recorded call the loop below would pass with nothing checked.
  ASSERT_FALSE(calls.empty());
  for (const auto& call : calls) EXPECT_FALSE(call.animated);
  EXPECT_GT(window->height(), mailHeight) << "General grew to 400 while not shown";
}

TEST_F(SettingsWindowTests, TheFrameIsKeptAndComesBack) {
  {
    // The controller lives only inside these braces, so the frame must be in the store by the time
    // it is gone. The window is never shown, and its place is kept all the same.
    auto controller = make();
    controller->window()->move(200, 150);
  }
  const auto saved = defaults().string("LetterwiseSettings");
  ASSERT_TRUE(saved);
  const auto frame = parseFrame(*saved);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->x, 200);
  EXPECT_EQ(frame->y, 150);
  EXPECT_EQ(frame->width, 600);

  auto again = make();
  EXPECT_EQ(again->window()->pos(), QPoint(200, 150));
}

// A frame kept from a screen that is gone is not used: the window comes up in the middle of
// the screen there is.
TEST_F(SettingsWindowTests, AFrameOffEveryScreenIsNotUsed) {
  // The text is a well-formed frame, so it is refused for its place and not for its form.
  defaults().set("LetterwiseSettings", boost::json::string("{{5000, 5000}, {600, 300}}"));
  auto controller = make();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(controller->window()->geometry().center()));
}

// Beside a window it would cover, on the side with room; left alone when it covers nothing.
TEST_F(SettingsWindowTests, ItStepsAsideFromAWindowItWouldCover) {
  auto controller = make();
  QWidget* window = controller->window();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget other;
  other.setGeometry(screen.left() + 20, screen.top() + 40, 120, 300);
  // The window has room on the right only if the screen holds the inset of 20, the other window's
  // 120, a gap of 20 and the settings window itself. At a width of 600 that is 760.
  ASSERT_GE(screen.width(), 20 + 120 + 20 + window->width());
  // The other window spans 20 to 139 from the screen's left edge, so starting at 100 the settings
  // window overlaps it.
  window->move(screen.left() + 100, screen.top() + 100);
  controller->stayClearOf(other);
  EXPECT_FALSE(QRect(window->pos(), window->size()).intersects(other.geometry()));
  // right() is the last pixel inside, so 1 is added before the gap of 20. With the screen starting
  // at 0 that is 139 + 1 + 20 = 160.
  EXPECT_EQ(window->x(), other.geometry().right() + 1 + 20);
  EXPECT_EQ(window->y(), other.y());
  const QPoint apart = window->pos();
  // Nothing is covered any more, so a second call must not push the window further.
  controller->stayClearOf(other);
  EXPECT_EQ(window->pos(), apart);
}

// A window manager places the empty window only after it is shown: the settings window moves
// beside it where it lands, until the user first takes a window in hand.
TEST_F(SettingsWindowTests, ItStaysClearOfAWindowPlacedAfterItUntilTheUserActs) {
  auto controller = make();
  QWidget* window = controller->window();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_GE(screen.width(), 20 + 120 + 20 + window->width());
  window->move(screen.left() + 100, screen.top() + 100);
  QWidget other;
  // The other window starts to the right of the settings window with a gap between them, so there
  // is no reason to move yet.
  other.setGeometry(window->geometry().right() + 40, screen.top() + 40, 120, 300);
  other.show();
  controller->stayClearOfUntilPlaced(other);
  EXPECT_EQ(window->pos(), QPoint(screen.left() + 100, screen.top() + 100)) << "nothing covered yet";

  other.move(screen.left() + 20, screen.top() + 40);  // where the window manager put it
  // Events are processed so that the reaction to the other window's move is complete before
  // positions are read.
  QCoreApplication::processEvents();
  EXPECT_FALSE(QRect(window->pos(), window->size()).intersects(other.geometry()));
  EXPECT_GT(window->x(), other.geometry().right()) << "beside it, on the side with room";

  // Any key will do: the press stands for the user acting. sendEvent() delivers it before
  // returning.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  const QPoint kept = window->pos();
  // An offset of 10 in both directions makes the two overlap, which before the key press would
  // have made the settings window step aside.
  other.move(window->pos() + QPoint(10, 10));
  QCoreApplication::processEvents();
  EXPECT_EQ(window->pos(), kept) << "the user's windows are theirs once they act";
}

TEST_F(SettingsWindowTests, RevealSelectsThePaneAndRingsNothingWithoutThatControl) {
  auto controller = make();
  // An unknown pane title leaves the selection alone, even though a control is named as well.
  controller->reveal(SettingsControl::doubleClick, "Nope");
  EXPECT_EQ(controller->selectedPane().title(), "General");
  // The controller has connected this hook on each pane, so a pane can ask for another one without
  // knowing the window. The sample pane has no view for the control, so it is selected but nothing
  // is ringed.
  pane(*controller, 2).onReveal("Mail Files", SettingsControl::doubleClick);
  EXPECT_EQ(controller->selectedPane().title(), "Mail Files");
  EXPECT_EQ(pane(*controller, 1).highlighted(), nullptr);
}

TEST_F(SettingsWindowTests, AnUnreadableSettingsFileIsToldInTheWindowsStatusLine) {
  // The notices and the log sink are shared by the whole process, so they are set here and put
  // back afterwards, or later tests would see what this one left.
  SettingsNotices::reset();
  Logger::setSink([](const LogRecord&) {});
  auto plain = make();
  EXPECT_TRUE(plain->noticeLine()->isHidden()) << "nothing to say";
  const int plainHeight = plain->window()->height();
  // The first window goes before the broken file is written, so nothing it stores on closing can
  // replace that file.
  plain.reset();

  // The comma before the closing brace makes this invalid JSON. The file names Preview, so opening
  // on General shows that nothing was taken from it.
  const auto file = folder.write("app.letterwise.mac.json", "{\"SettingsSelectedTab\":\"Preview\",}");
  auto controller = make();
  QCoreApplication::processEvents();
  Logger::setSink({});
  EXPECT_EQ(controller->selectedPane().title(), "General") << "the defaults, not the broken file";
  const QLabel* line = controller->noticeLine();
  EXPECT_FALSE(line->isHidden());
  // Opening the window saved its pane, so the file was set aside first and the line names it.
  const auto kept = SettingsNotices::latest();
  ASSERT_TRUE(kept && kept->keptAs);
  EXPECT_EQ(line->text().toStdString(), kept->sentence());
  EXPECT_NE(line->text().indexOf(QString::fromStdString(kept->keptAs->string())), -1);
  EXPECT_TRUE(std::filesystem::exists(*kept->keptAs));
  EXPECT_GT(controller->window()->height(), plainHeight) << "the line has room of its own";
  // The line sits at the foot of the window, its lower edge within 20 pixels of the bottom.
  EXPECT_GE(line->geometry().bottom(), controller->window()->height() - 20);
  SettingsNotices::reset();
}

TEST(SettingsFrameTests, FramesReadBackAsWritten) {
  EXPECT_EQ(frameString({10, -20, 600, 480}), "{{10, -20}, {600, 480}}");
  EXPECT_EQ(parseFrame("{{10, -20}, {600, 480}}"), (SettingsRect{10, -20, 600, 480}));
  // Spaces are optional when reading, though frameString() writes them.
  EXPECT_EQ(parseFrame("{{10,20},{600,480}}"), (SettingsRect{10, 20, 600, 480}));
  // In turn: no text, a missing number, a width of zero, a letter for a number, and text after the
  // end. Each gives no frame at all, not one that is half filled.
  for (const char* bad :
       {"", "{{10, 20}, {600}}", "{{10, 20}, {0, 480}}", "{{a, 20}, {600, 480}}", "{{10, 20}, {600, 480}} x"})
    EXPECT_FALSE(parseFrame(bad)) << bad;
}

TEST(SettingsFrameTests, AFrameIsReachableWhileAStripOfItsTopIsOnAScreen) {
  // The second screen starts where the first ends, at 1920, and is a little lower, 1024 against
  // 1080.
  const std::vector<SettingsRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    SettingsRect frame;
    bool reachable;
  };
  // What counts is how much of the top edge can be grabbed. A frame at -590 with a width of 600
  // leaves -590 + 600 = 10 pixels on the screen, too few; at -560 it leaves 40, which is enough. A
  // frame whose top is above or below the screens is out of reach even if its lower part would
  // show.
  const Case cases[] = {
      {{100, 100, 600, 400}, true},    {{2000, 900, 600, 400}, true},  // on the second screen, its bottom past the edge
      {{5000, 5000, 600, 300}, false},                                 // where a screen used to be
      {{-590, 100, 600, 400}, false},  // 10 left on the screen: too little to take hold of
      {{-560, 100, 600, 400}, true},   // 40 left
      {{100, 1070, 600, 400}, false},  // its top strip under the screen's bottom
      {{100, -400, 600, 400}, false},  // its top above every screen
  };
  for (const auto& c : cases) EXPECT_EQ(isReachable(c.frame, screens), c.reachable) << frameString(c.frame);
  // With no screens at all, no frame can be reached.
  EXPECT_FALSE(isReachable({0, 0, 600, 400}, {}));
}

TEST(SettingsFrameTests, AFramePartlyOffItsScreenIsPulledWhollyOntoIt) {
  // The second screen lies to the left of the first, so its x values are negative.
  const std::vector<SettingsRect> screens{{0, 0, 1600, 1000}, {-1280, 0, 1280, 1024}};
  struct Case {
    SettingsRect frame;
    SettingsRect pulled;
  };
  // A frame goes to the screen that shows most of it and moves just far enough. The first ends at
  // 1600 - 600 = 1000 and 1000 - 323 = 677. The fourth has 300 pixels of width on each screen, but
  // 124 rows on the left one against 100 on the right, so the left one wins: x is 0 - 600 = -600
  // and y is 1024 - 323 = 701. The last touches no screen and comes back unchanged.
  const Case cases[] = {
      {{1400, 900, 600, 323}, {1000, 677, 600, 323}},  // mostly off the bottom right
      {{200, 100, 600, 323}, {200, 100, 600, 323}},    // wholly on: kept
      {{-100, -40, 600, 323}, {0, 0, 600, 323}},
      {{-300, 900, 600, 323}, {-600, 701, 600, 323}},  // mostly on the second screen
      {{100, 500, 600, 1400}, {100, 0, 600, 1400}},    // taller than the screen: its top stays on it
      {{5000, 5000, 600, 323}, {5000, 5000, 600, 323}},
  };
  for (const auto& c : cases) EXPECT_EQ(pulledOnScreen(c.frame, screens), c.pulled) << frameString(c.frame);
}

TEST(SettingsFrameTests, BesideAWindowOnTheSideWithRoom) {
  const SettingsRect screen{0, 0, 1920, 1080};
  // The right side is tried with a gap of 20: 200 + 520 + 20 = 740, and 740 + 600 = 1340 fits
  // within 1920. The top is that of the other window.
  EXPECT_EQ(originBeside(600, 400, {200, 300, 520, 360}, screen), (SettingsPoint{740, 300}));
  // On the right the window would end at 1200 + 520 + 20 + 600 = 2340, past 1920, so it goes to
  // the left: 1200 - 20 - 600 = 580.
  EXPECT_EQ(originBeside(600, 400, {1200, 300, 520, 360}, screen), (SettingsPoint{580, 300}));
  // At a top of 900 the window would end at 1300, so it is raised to 1080 - 400 = 680.
  EXPECT_EQ(originBeside(600, 400, {200, 900, 520, 360}, screen), (SettingsPoint{740, 680}));  // kept on screen
  // Neither side has room: the right would end at 500 + 900 + 20 + 600 = 2020, and the left would
  // start at 500 - 20 - 600 = -120. No origin is given, and the caller has to cope with that.
  EXPECT_EQ(originBeside(600, 400, {500, 300, 900, 360}, screen), std::nullopt);
}

}  // namespace
}  // namespace letterwise
