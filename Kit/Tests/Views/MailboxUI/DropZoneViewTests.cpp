/*
 * Tests the drop panel through its texts, its buttons, its accessibility tree and its painted
 * outline. Button clicks and the Return key both end in the two callbacks the panel holds, which
 * the tests replace with counters. The outline is judged from pixels: the panel is grabbed to an
 * image, and samples along its top edge are sorted into gaps and strokes. An event filter counts
 * paint events, to tell a change that repaints from one that does nothing.
 */
#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class DropZoneViewTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  // Public, so that a test can set it back to zero between steps.
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // The filter only watches: returning true would keep the event from the widget.
    return false;
  }
};

// The sum of the differences in red, green and blue, from 0 for the same colour to 765 between
// black and white. Alpha is left out.
int distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Along the panel's top edge, how many pixels look like the fill inside (gaps) and how many
// like the outline.
std::pair<int, int> gapsAndStrokesAlongTop(const QImage& image) {
  // A point well inside the panel stands for the fill, so the image must be more than 40 pixels
  // high.
  const QColor inside = image.pixelColor(image.width() / 2, 40);
  int gaps = 0;
  int strokes = 0;
  // The corners are left out. An image 472 pixels wide gives 412 samples, at x from 30 to 441.
  for (int x = 30; x < image.width() - 30; ++x) {
    // A difference below 12 still counts as the fill, which leaves room for slight variations in
    // colour.
    const int d = distance(image.pixelColor(x, 1), inside);
    (d < 12 ? gaps : strokes) += 1;
  }
  return {gaps, strokes};
}

TEST_F(DropZoneViewTests, TextsButtonsAndWrappingReadTheLinuxWay) {
  QWidget window;
  window.resize(800, 400);
  // The window is the parent and deletes the view, so the test keeps only a reference.
  auto& view = *new DropZoneView(&window);
  window.show();
  EXPECT_EQ(view.title()->text().toStdString(), "Drop an email, folder or mailbox here.");
  EXPECT_EQ(view.subtitle()->text().toStdString(),
            "Outlook (.msg, .oft), email (.eml, .emlx), .mht, winmail.dat, and mailboxes (.mbox or an Apple Mail "
            "folder). Files on this computer only.");
  EXPECT_EQ(view.footer()->text().toStdString(), "Or preview a single file with letterwise-preview.");
  EXPECT_EQ(view.openButton()->text().toStdString(), "Open…");
  EXPECT_EQ(view.folderButton()->text().toStdString(), "Open Folder…");
  EXPECT_EQ(view.openButton()->toolTip().toStdString(), "Choose messages or mailboxes to open (Ctrl+O)");
  EXPECT_EQ(view.folderButton()->toolTip().toStdString(), "Choose a folder of messages to open (Ctrl+Shift+O)");
  EXPECT_TRUE(view.subtitle()->wordWrap());

  // The wrap width is the panel's width less 48, but at least 120: 200 gives 152, 600 gives 552,
  // while 150 would give 102 and is raised to 120.
  for (auto [width, wrap] : {std::pair{200, 152}, {150, 120}, {100, 120}, {600, 552}}) {
    EXPECT_EQ(DropZoneView::subtitleWrapWidth(width), wrap) << width;
    // The window is shown, so the resize reaches the view at once and the label's limit can be
    // read on the next line.
    view.setGeometry(0, 0, width, 300);
    EXPECT_EQ(view.subtitle()->maximumWidth(), wrap) << width;
  }
  // Qt measures dash patterns in pen widths. With a pen of 1.5, these two entries come to a dash
  // of 6 and a gap of 4.
  EXPECT_DOUBLE_EQ(DropZoneView::dashInPenWidths()[0], 4);
  EXPECT_DOUBLE_EQ(DropZoneView::dashInPenWidths()[1], 4.0 / 1.5);
}

TEST_F(DropZoneViewTests, ButtonsCallTheirCallbacksAndReturnPressesOpenFromAnywhereInThePanel) {
  DropZoneView view;
  int opened = 0;
  int folders = 0;
  view.onOpenDocument = [&] { ++opened; };
  view.onOpenFolder = [&] { ++folders; };
  view.folderButton()->click();
  EXPECT_EQ(folders, 1);
  // Return on the folder button must open a document too, so after three presses opened is 3 and
  // folders is still 1 from the click.
  for (QWidget* target : {static_cast<QWidget*>(view.openButton()), static_cast<QWidget*>(view.folderButton()),
                          static_cast<QWidget*>(&view)}) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &press);
  }
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(folders, 1);
  EXPECT_TRUE(view.openButton()->isDefault());
}

TEST_F(DropZoneViewTests, AssistiveTechnologyReadsOneGroupOfFiveChildrenInOrder) {
  DropZoneView view;
  // Qt keeps and frees the interface, so the test doesn't delete it.
  QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->role(), QAccessible::Grouping);
  EXPECT_EQ(group->text(QAccessible::Name).toStdString(), "Drop an email, folder or mailbox here");
  ASSERT_EQ(group->childCount(), 5);
  const std::vector<QObject*> expected{view.title(), view.subtitle(), view.openButton(), view.folderButton(),
                                       view.footer()};
  for (int i = 0; i < 5; ++i) {
    QAccessibleInterface* child = group->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->object(), expected[static_cast<std::size_t>(i)]) << i;
    // Looking a child up by index and asking for its index must agree, as screen readers move in
    // both directions.
    EXPECT_EQ(group->indexOfChild(child), i);
  }
  EXPECT_EQ(group->child(0)->role(), QAccessible::StaticText);
  EXPECT_EQ(group->child(2)->role(), QAccessible::Button);
}

TEST_F(DropZoneViewTests, TheIdleOutlineIsDashedTheTargetedOneSolidAndTheSameValueRepaintsNothing) {
  DropZoneView view;
  view.resize(472, 312);
  view.show();
  // The paints caused by showing the view must be over before the counter is installed, or they
  // would be counted below.
  QApplication::processEvents();

  PaintCounter counter;
  view.installEventFilter(&counter);
  // setTargeted tells whether the value changed. The view starts untargeted, so this call returns
  // false and must ask for no repaint.
  EXPECT_FALSE(view.setTargeted(false));
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  const QImage idle = view.grab().toImage();
  idle.save(QString::fromStdString((test::testOutputDir() / "drop-zone-idle.png").string()));
  auto [idleGaps, idleStrokes] = gapsAndStrokesAlongTop(idle);
  EXPECT_GT(idleGaps, 40);
  EXPECT_GT(idleStrokes, 40);

  // Grabbing the view paints it as well, so the count starts again from zero.
  counter.paints = 0;
  EXPECT_TRUE(view.setTargeted(true));
  QApplication::processEvents();
  EXPECT_GE(counter.paints, 1);
  const QImage targeted = view.grab().toImage();
  targeted.save(QString::fromStdString((test::testOutputDir() / "drop-zone-targeted.png").string()));
  auto [targetedGaps, targetedStrokes] = gapsAndStrokesAlongTop(targeted);
  // A solid line leaves none of the 412 samples looking like the fill.
  EXPECT_EQ(targetedGaps, 0);
  EXPECT_GT(targetedStrokes, 300);
  view.removeEventFilter(&counter);
}

}  // namespace
}  // namespace letterwise
