// The mailbox window as a new user first sees it: empty, with files dragged over it, and with
// the samples folder opened. Each picture is left in the test output for a person to look at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/MailboxUI/DropContainerView.hpp"
#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/ParseService/ParseServiceHost.hpp"
#include "LetterwiseKit/ParseService/ProcessWatchdog.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"
#include "Support/TestPaths.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Adds up the differences of red, green and blue, from 0 for equal colours to 765 between black
// and white. Alpha is ignored.
int distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Along the drop zone's top edge, the pixels like the panel's fill (gaps) and the others.
std::pair<int, int> gapsAndStrokes(const QImage& image, const QRect& zone) {
  // The sample point is centred and 30 below the top edge, inside the panel and away from its
  // border, so it gives the fill to compare with.
  const QColor inside = image.pixelColor(zone.center().x(), zone.top() + 30);
  int gaps = 0;
  int strokes = 0;
  // Staying 30 away from both ends keeps the corners out of the count. Channel differences of 4, 4
  // and 3 add up to 11 and count as a gap; 4, 4 and 4 reach 12 and count as a stroke.
  for (int x = zone.left() + 30; x < zone.right() - 30; ++x)
    (distance(image.pixelColor(x, zone.top() + 1), inside) < 12 ? gaps : strokes) += 1;
  return {gaps, strokes};
}

// A picture that cannot be written fails the test but does not stop it, so the checks after it
// still run.
void save(const QImage& image, const char* name) {
  EXPECT_TRUE(image.save(QString::fromStdString((test::testOutputDir() / name).string())));
}

class MailboxWindowPicturesTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // The wording and the pictures must not vary with the language of the machine.
    locale::setCurrent("en_US");
    MailboxWindowController::setFrameDefaults(UserSettings("app.letterwise.mac", folder_.path() / "settings"));
    // The parse service runs inside the test process, so it gets a watchdog that never ends that
    // process.
    auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(),
                                                   nullptr, [] { return Engines::make("native"); });
    client_ = std::make_unique<ParseClient>(std::make_unique<InProcessParseTransport>(host),
                                            ParseClient::Timing::standard(), main_);
    model_ = MailboxModel::make(*client_, main_);
    controller_ = std::make_unique<MailboxWindowController>(model_, InspectorSections{});
    controller_->window()->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window goes first. The queue then runs until nothing is opening and the client is idle,
    // so no late answer is left over, and the model goes before the client it was made from.
    controller_.reset();
    main_.runUntil([this] { return model_->sourcesOpening() == 0 && client_->isIdle(); }, 30);
    model_.reset();
    client_.reset();
    MailboxWindowController::setFrameDefaults(std::nullopt);
  }
  MailboxWindowController& c() { return *controller_; }
  // Maps the zone into window coordinates, because the pictures are grabbed from the whole window.
  QRect zoneInWindow() {
    DropZoneView* zone = c().dropZone();
    return QRect(zone->mapTo(c().window(), QPoint(0, 0)), zone->size());
  }

  // Members are destroyed from last to first, so the folder, the queue and the client outlive
  // whatever was built on them even if TearDown did not run.
  test::TempDir folder_;
  ManualMainQueue main_;
  std::unique_ptr<ParseClient> client_;
  std::shared_ptr<MailboxModel> model_;
  std::unique_ptr<MailboxWindowController> controller_;
};

TEST_F(MailboxWindowPicturesTests, TheEmptyWindowInvitesADropWithADashedPanelThatTurnsSolidUnderADrag) {
  const QImage empty = c().window()->grab().toImage();
  save(empty, "mailbox-window-empty.png");
  // The grabbed image is measured in device pixels: at a ratio of 2 the window gives 1040 by 720.
  EXPECT_EQ(empty.size(), QSize(520, 360) * empty.devicePixelRatio());
  const QRect zone = zoneInWindow();
  EXPECT_EQ(zone.left(), 24);
  // A dashed edge must show plenty of both kinds of pixel; a solid or a missing line would leave
  // one of the counts near 0.
  auto [gaps, strokes] = gapsAndStrokes(empty, zone);
  EXPECT_GT(gaps, 30);
  EXPECT_GT(strokes, 30);

  QMimeData data;
  // The file need not exist, since it is only dragged over the window and not dropped.
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/message.eml"))});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(c().container(), &enter);
  QApplication::processEvents();
  const QImage dragged = c().window()->grab().toImage();
  save(dragged, "mailbox-window-drag.png");
  auto [draggedGaps, draggedStrokes] = gapsAndStrokes(dragged, zone);
  // Under a drag the edge is solid, so not one pixel along it may look like the fill.
  EXPECT_EQ(draggedGaps, 0);
  EXPECT_GT(draggedStrokes, 100);
  // Ends the drag, so the window is not torn down with its zone still targeted.
  QDragLeaveEvent leave;
  QApplication::sendEvent(c().container(), &leave);
}

TEST_F(MailboxWindowPicturesTests, TheSamplesFolderShowsSidebarListAndTheFirstMessage) {
  c().open({test::sourceDir() / "samples"}, false, false);
  // Waits for the listing, the first message and the client together; stopping at any one of them
  // could picture a half-filled window.
  ASSERT_TRUE(main_.runUntil(
      [this] { return !model_->isListing() && c().reader()->showingMessage && client_->isIdle(); }, 60));
  QApplication::processEvents();
  EXPECT_TRUE(c().sources()->isVisibleTo(c().window()));
  EXPECT_TRUE(c().list()->isVisibleTo(c().window()));
  EXPECT_EQ(model_->visible().size(), 5u);
  EXPECT_EQ(c().shownRow(), model_->visible().front());
  EXPECT_EQ(c().window()->windowTitle().toStdString(), "samples");
  const QImage picture = c().window()->grab().toImage();
  save(picture, "mailbox-window-samples.png");
  // Wider than the compact 520, so the window has grown for its panes.
  EXPECT_GT(picture.width(), 520);
}

// What was opened but gives nothing to list says why where the user looks: in the drop zone,
// whole, the window growing when it is too short for it.
TEST_F(MailboxWindowPicturesTests, APathThatListsNothingSaysWhyInTheDropZone) {
  struct Case {
    const char* name;
    std::filesystem::path path;
    std::string_view says;
    const char* picture;
  };
  const Case cases[] = {
      {"a path that is not there", folder_.path() / "nowhere", "can’t find “nowhere”. Nothing is at that path", "mailbox-window-bad-path.png"},
      {"an empty folder", folder_.folder("Empty"), "“Empty” has no emails", "mailbox-window-empty-folder.png"},
  };
  for (const auto& c_ : cases) {
    SCOPED_TRACE(c_.name);
    // Each case gets a new model and window, so a notice from the case before cannot satisfy this
    // one. model_ is replaced while the arguments are evaluated; the previous controller is
    // destroyed only after the new one is built.
    controller_ =
        std::make_unique<MailboxWindowController>(model_ = MailboxModel::make(*client_, main_), InspectorSections{});
    c().window()->show();
    QApplication::processEvents();
    // Checked before opening, so the notice found afterwards must come from this path.
    EXPECT_FALSE(c().dropZone()->showsNotices());
    c().open({c_.path}, false, false);
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
    QApplication::processEvents();
    EXPECT_TRUE(c().showsDropZone());
    ASSERT_TRUE(c().dropZone()->showsNotices());
    // Looks for a part of the text only, and prints the whole notice when that part is not found.
    EXPECT_NE(c().dropZone()->notice()->text().toStdString().find(c_.says), std::string::npos)
        << c().dropZone()->notice()->text().toStdString();
    // Nothing in the panel is cut short: each text has its height at its width, the footer
    // stays inside the panel and below the buttons.
    DropZoneView* zone = c().dropZone();
    for (QLabel* label : {zone->subtitle(), zone->notice()})
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_LE(zone->footer()->geometry().bottom(), zone->height());
    EXPECT_GT(zone->footer()->y(), zone->openButton()->geometry().bottom());
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A subtitle at 100
    // with a height of 20 has its bottom at 119, and a notice at 136 gives 136 - 119 - 1 = 16.
    EXPECT_EQ(zone->notice()->y() - zone->subtitle()->geometry().bottom() - 1, 16);
    EXPECT_EQ(zone->openButton()->y() - zone->notice()->geometry().bottom() - 1, 16);
    // The zone must not be squeezed below its minimum height, so the window has to grow when the
    // notice needs more room.
    EXPECT_GE(zone->height(), zone->minimumHeight());
    save(c().window()->grab().toImage(), c_.picture);
  }
}

}  // namespace
}  // namespace letterwise
