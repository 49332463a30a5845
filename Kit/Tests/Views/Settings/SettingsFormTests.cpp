/*
 * Tests what settings panes have in common: the grid that lays out labels and controls, building
 * on first use, height reports, the highlight ring, and the status and lock views. A small sample
 * pane supplies typical rows and counts its renders, which shows when the base class calls into
 * it. Geometry is read without running an event loop, so a test settles the layout by hand before
 * it measures. The last test draws a pane with these parts and saves the picture in the test
 * output folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QPropertyAnimation>

#include "LetterwiseKit/Settings/SettingsPane.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// A pane like the real ones: a popup with its lock, a box, a row without label, a help text.
class SamplePane : public SettingsPane {
 public:
  SamplePane() : SettingsPane("Sample", "gearshape") {}

  int renders = 0;
  QComboBox* popup = nullptr;
  QCheckBox* box = nullptr;
  QLabel* note = nullptr;
  ManagedLockView* lock = nullptr;
  // Kept from addRow() so that tests can ask for the row's place in the grid and hide the row as a
  // whole.
  SettingsRow bareRow;

  void render() override { ++renders; }
  // Only one control has a view here. Null for the others lets a test see what highlighting does
  // when a pane lacks the control.
  QWidget* view(SettingsControl control) override { return control == SettingsControl::doubleClick ? popup : nullptr; }

 protected:
  // The order of the rows is part of the tests: the popup is in row 0 and the row without label in
  // row 1. The member pointers stay null until this has run, so a test calls widget() before using
  // them.
  void build() override {
    popup = new QComboBox;
    popup->addItems({"Current window", "New window"});
    lock = new ManagedLockView;
    form().addRow("Open files in:", {popup, lock});
    box = new QCheckBox("Include subfolders");
    note = SettingsForm::help("Opening a folder also opens the folders inside it.");
    bareRow = form().addRow(std::nullopt, {box, note});
    form().addResetRow({SettingsForm::button("Reset All Warnings")});
  }
};

class SettingsFormTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// Rings are found by object name at any depth below the view, so a test can count them without
// holding on to one.
QList<QWidget*> rings(QWidget* view) { return view->findChildren<QWidget*>("HighlightRing"); }

void settle(QWidget* view) {
  // The view first takes the size its content asks for, then the layout places the children at
  // once. Without this, positions read right afterwards could be those from before the layout.
  view->adjustSize();
  view->layout()->activate();
}

TEST_F(SettingsFormTests, TheFormIsSixHundredWideWithItsLabelsBesideTheControls) {
  SamplePane pane;
  QWidget* view = pane.widget();
  settle(view);
  EXPECT_EQ(view->width(), 600);
  const QMargins margins = view->layout()->contentsMargins();
  EXPECT_EQ(margins, QMargins(30, 22, 30, 22));

  QGridLayout* grid = pane.form().grid();
  EXPECT_EQ(grid->horizontalSpacing(), 8);
  EXPECT_EQ(grid->verticalSpacing(), 18);
  // The row without label: column 0 stays empty, and its control lines up with the popup.
  EXPECT_EQ(grid->itemAtPosition(pane.bareRow.index, 0), nullptr);
  EXPECT_EQ(pane.bareRow.index, 1);
  // The two controls need not share a parent, so both positions are mapped into the view before
  // they are compared.
  EXPECT_EQ(pane.box->mapTo(view, QPoint()).x(), pane.popup->mapTo(view, QPoint()).x());
  // The sum is the left margin of 30, a label column at least 150 wide and the spacing of 8, so
  // controls start at 188 or further right.
  EXPECT_GE(pane.popup->mapTo(view, QPoint()).x(), 30 + 150 + 8);
  // The label ends where the controls' column begins, less the spacing.
  auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "Open files in:");
  // QRect::right() is the last pixel inside, so 1 is added to reach the edge and 8 for the
  // spacing. A label whose last pixel is 179 puts the controls at 188. The popup's parent is
  // measured, as that is what fills the grid cell.
  EXPECT_EQ(label->geometry().right() + 1 + 8, pane.popup->parentWidget()->geometry().left());

  QLabel* help = pane.note;
  EXPECT_TRUE(help->wordWrap());
  EXPECT_EQ(help->maximumWidth(), 400);
  EXPECT_EQ(help->textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(help->font().pixelSize(), 11);
}

TEST_F(SettingsFormTests, ThePaneIsBuiltOnFirstUseAndReportsEachNewHeightOnce) {
  SamplePane pane;
  int reports = 0;
  pane.onSizeChange = [&](SettingsPane&) { ++reports; };
  pane.contentChanged();
  EXPECT_EQ(reports, 0) << "not loaded yet";
  EXPECT_EQ(pane.renders, 0);

  pane.widget();
  EXPECT_EQ(pane.renders, 1);
  // The first call reports the height and the second finds it unchanged and stays silent, so two
  // calls give one report.
  pane.contentChanged();
  pane.contentChanged();
  EXPECT_EQ(reports, 1);
  const double before = pane.lastHeight();
  EXPECT_GT(before, 0);

  // Hiding a row makes the pane lower, which is a new height and so a second report.
  pane.bareRow.setVisible(false);
  pane.contentChanged();
  EXPECT_EQ(reports, 2);
  EXPECT_LT(pane.lastHeight(), before);
}

TEST_F(SettingsFormTests, HighlightingNeedsALoadedPaneThatShowsTheControl) {
  SamplePane unloaded;
  // Highlighting must not build a pane as a side effect: the render count stays at 0.
  unloaded.highlight(SettingsControl::doubleClick);
  EXPECT_EQ(unloaded.renders, 0);
  EXPECT_EQ(unloaded.highlighted(), nullptr);

  SamplePane pane;
  pane.widget();
  pane.highlight(SettingsControl::emlChoice);
  EXPECT_EQ(pane.renders, 1) << "no view for that control: no render";
  EXPECT_EQ(pane.highlighted(), nullptr);
  EXPECT_TRUE(rings(pane.widget()).isEmpty());

  // The pane renders once more before the ring is drawn, so the count goes from 1 to 2.
  pane.highlight(SettingsControl::doubleClick);
  EXPECT_EQ(pane.renders, 2);
  EXPECT_EQ(pane.highlighted(), pane.popup);
  EXPECT_EQ(rings(pane.widget()).size(), 1);
}

TEST_F(SettingsFormTests, TheRingLetsClicksThroughAndGoesWhenItsFadeEnds) {
  SamplePane pane;
  QWidget* view = pane.widget();
  // childAt() below finds only visible children, so the view has to be shown for that check.
  view->show();
  settle(view);
  pane.highlight(SettingsControl::doubleClick);
  const auto shown = rings(view);
  ASSERT_EQ(shown.size(), 1);
  QWidget* ring = shown.front();
  const QPoint popupAt = pane.popup->mapTo(view, QPoint());
  // The ring stands 4 pixels outside the popup on each side. A popup at (188, 22) of 120 by 24
  // gets a ring at (184, 18) of 128 by 32.
  EXPECT_EQ(ring->geometry(), QRect(popupAt - QPoint(4, 4), pane.popup->size() + QSize(8, 8)));

  const QPoint centre = pane.popup->mapTo(view, pane.popup->rect().center());
  // The ring covers this point, but childAt() passes over widgets that are transparent to the
  // mouse. Getting the popup back shows that a click would reach it.
  EXPECT_EQ(view->childAt(centre), pane.popup);

  auto* fade = ring->findChild<QPropertyAnimation*>();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->duration(), 1600);
  EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InQuad);
  // Jumping to the end finishes the animation without waiting 1.6 seconds. The ring is then
  // deleted through a posted event, which has to be sent by hand because no event loop is running.
  fade->setCurrentTime(fade->duration());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(rings(view).isEmpty());
  view->hide();
}

TEST_F(SettingsFormTests, StatusToneAndLockReadAsOneText) {
  StatusView status("Letterwise opens .eml files", StatusView::Tone::good);
  EXPECT_EQ(status.accessibleName(), "Letterwise opens .eml files");
  EXPECT_EQ(status.tone(), StatusView::Tone::good);
  EXPECT_FALSE(status.icon()->pixmap().isNull());
  status.set("Not known", StatusView::Tone::off);
  EXPECT_EQ(status.text(), "Not known");
  EXPECT_EQ(status.accessibleName(), "Not known");
  // Every tone is a filled mark: a hollow ring reads as a radio button.
  for (auto tone : {StatusView::Tone::good, StatusView::Tone::neutral, StatusView::Tone::off})
    EXPECT_TRUE(StatusView::symbol(tone).ends_with(".fill")) << StatusView::symbol(tone);
  status.set("Preview: not known", StatusView::Tone::neutral);
  const QImage mark = status.icon()->pixmap().toImage();
  // Alpha runs from 0 to 255, and a hollow ring would be near 0 in the middle. The limit is well
  // below full, so the mark may be partly see-through.
  EXPECT_GE(qAlpha(mark.pixel(mark.width() / 2, mark.height() / 2)), 96) << "filled at its centre";

  ManagedLockView lock;
  EXPECT_EQ(lock.accessibleName(), "Managed by your organization");
  auto* text = lock.findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_NE(text, nullptr);
}

// What a new user sees: a locked row, a status line in each tone, a ringed control.
TEST_F(SettingsFormTests, ASamplePaneDrawsItsLockStatusesAndRing) {
  SamplePane pane;
  QWidget* view = pane.widget();
  pane.popup->setEnabled(false);
  // Rows can still be added once the pane is built; they go below the rows from build().
  pane.form().addRow("Status:", {new StatusView("Letterwise opens .eml files", StatusView::Tone::good),
                                 new StatusView("Opens in Other Mail", StatusView::Tone::neutral),
                                 new StatusView("Preview: File manager", StatusView::Tone::off)});
  auto* other = new QComboBox;
  other->addItem("Letterwise");
  pane.form().addRow("Double-click opens:", {other});
  view->show();
  settle(view);
  // The ring is placed around the control as it stands now, so this comes after settle() has moved
  // the popup to its final place.
  HighlightRing::show(other, view);

  // Labels without text are skipped, since a label may carry only an image. What is left must be
  // the one sentence.
  QStringList lockTexts;
  for (auto* label : pane.lock->findChildren<QLabel*>())
    if (!label->text().isEmpty()) lockTexts << label->text();
  EXPECT_EQ(lockTexts, QStringList{"Managed by your organization"});
  EXPECT_TRUE(pane.lock->isVisibleTo(view));

  const QImage picture = view->grab().toImage();
  // grab() gives device pixels: on a screen with a ratio of 2 the picture is 1200 wide for a view
  // of 600.
  EXPECT_EQ(picture.width(), 600 * static_cast<int>(view->devicePixelRatioF()));
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "settings-kit.png").string())));
  view->hide();
}

}  // namespace
}  // namespace letterwise
