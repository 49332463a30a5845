/*
 * Builds the about dialog and the acknowledgements window in a widget application, checks their
 * contents and saves a picture of each to the test output folder. The about dialog is made twice
 * from one set of options, with and without an icon. The acknowledgements controller is made three
 * times, each with a bundle at another folder: one holding a short notices file, the source
 * folder, and one that doesn't exist. What its text view holds depends on the folder it is given.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>

#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/About/Acknowledgements.hpp"
#include "LetterwiseKit/About/AcknowledgementsWindowController.hpp"
#include "LetterwiseKit/About/AppIcon.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

std::string picture(const char* name) { return (test::testOutputDir() / name).string(); }

TEST(AboutPanelTests, TheDialogShowsTheIconAndTheName) {
  test::ensureWidgetApplication();
  QImage icon(64, 64, QImage::Format_ARGB32);
  icon.fill(QColor(40, 90, 200));
  AboutPanel::Options options{icon, "Letterwise", "Version 1.0", "© 2026"};
  std::unique_ptr<QDialog> dialog(AboutPanel::makeDialog(options));
  auto* iconLabel = dialog->findChild<QLabel*>(QStringLiteral("icon"));
  ASSERT_TRUE(iconLabel);
  // The source image is 64 pixels wide, so a width of 128 shows that the dialog scales the icon
  // up.
  EXPECT_EQ(iconLabel->pixmap().width(), 128);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("name"))->text(), "Letterwise");
  EXPECT_EQ(dialog->windowTitle(), "About Letterwise");
  dialog->adjustSize();
  dialog->grab().save(QString::fromStdString(picture("about-panel.png")));

  // Without an icon the label has to be absent, not merely empty.
  options.applicationIcon.reset();
  std::unique_ptr<QDialog> plain(AboutPanel::makeDialog(options));
  EXPECT_FALSE(plain->findChild<QLabel*>(QStringLiteral("icon")));
}

TEST(AcknowledgementsWindowTests, TheWindowShowsTheNoticesReadOnlyInTheFixedWidthFont) {
  test::ensureWidgetApplication();
  test::TempDir dir;
  dir.write("THIRD_PARTY_NOTICES.md", "# Third-party notices\n\nLetterwise is built on the work of others.\n");
  AcknowledgementsWindowController controller(ProgramBundle::at(dir.path()));
  QWidget* window = controller.window();
  EXPECT_EQ(window->size(), QSize(640, 560));
  EXPECT_EQ(window->minimumSize(), QSize(360, 240));
  EXPECT_EQ(window->windowTitle(), "Acknowledgements");
  QPlainTextEdit* text = controller.textView();
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(text->accessibleName(), "Acknowledgements");
  EXPECT_EQ(text->document()->documentMargin(), 12);
  // QFontInfo tells which font was really matched, where QFont would only repeat what was asked
  // for.
  EXPECT_TRUE(QFontInfo(text->font()).fixedPitch());
  EXPECT_TRUE(text->toPlainText().startsWith("# Third-party notices\n"));
  controller.show();
  window->grab().save(QString::fromStdString(picture("acknowledgements-window.png")));

  // The notices we ship, in a window narrower than their lines: each paragraph is one block
  // that the window wraps, not lines broken twice.
  AcknowledgementsWindowController shipped(ProgramBundle::at(test::sourceDir()));
  shipped.window()->resize(480, 560);
  shipped.show();
  // Blocks count from zero: with the heading in 0 and an empty line in 1, the first paragraph is
  // block 2. Its start and its end are both looked for in this one block, as a line break in the
  // file would have ended the block early.
  const QTextBlock first = shipped.textView()->document()->findBlockByNumber(2);
  EXPECT_TRUE(first.text().startsWith("Letterwise is built on the work of others.")) << first.text().toStdString();
  EXPECT_TRUE(first.text().endsWith("/usr/share/common-licenses/.")) << first.text().toStdString();
  // Drawn, so laid out: the window breaks the paragraph into lines of its own width.
  shipped.window()->grab().save(QString::fromStdString(picture("acknowledgements-shipped.png")));
  EXPECT_GT(first.layout()->lineCount(), 1);

  // The folder "none" is never created, so there are no notices to read and the view shows a
  // sentence instead of staying empty.
  AcknowledgementsWindowController missing(ProgramBundle::at(dir.path() / "none"));
  EXPECT_EQ(missing.textView()->toPlainText().toStdString(), Acknowledgements::missingSentence());
}

}  // namespace
}  // namespace letterwise
