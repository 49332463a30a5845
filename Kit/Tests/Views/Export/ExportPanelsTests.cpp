/*
 * Opens the save panel, the print panel and the failure alert without a user and works them
 * through their child widgets, found by type or object name. The save and failure calls return at
 * once, so each test finds the open box, acts on it and then looks at the outcome. The print test
 * clicks the appendix checkbox and follows the change into the page count and the panel's page
 * range. Files, settings and configuration go to temporary folders, and pictures to the test
 * output folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>

#include "Export/ExportFixtures.hpp"
#include "LetterwiseKit/Export/AppendixAccessoryController.hpp"
#include "LetterwiseKit/Export/ExportPanels.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

using namespace ExportFixtures;

class ExportPanelsTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

TEST_F(ExportPanelsTests, SavePanelIsSetUpAndWritesTheExpandedStateOnlyWhenMissing) {
  test::TempDir settings;
  // The folder is new and empty, so the expanded state has no stored value yet. The first panel
  // must write true; the second, made after false is stored, must leave it alone.
  const UserSettings defaults("app.letterwise.mac", settings.path());
  const MessageExport::Request request{"Report \u2014 2024-03-05.pdf", settings.path(), "Report"};
  const auto [panel, appendix] = ExportPanels::makeSavePanel(request, defaults);
  EXPECT_EQ(defaults.value(ExportPanels::expandedStateKey), boost::json::value(true));
  // The child widgets looked up below exist only in Qt's own dialog, not in a native one.
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(panel->windowTitle(), "Report");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Export");
  EXPECT_EQ(panel->defaultSuffix(), "pdf");
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), settings.path().string());
  EXPECT_EQ(panel->findChild<QLineEdit*>("fileNameEdit")->text().toStdString(), request.suggestedName);
  EXPECT_EQ(panel->findChild<QLabel*>("exportSaveMessage")->text(), "Export as PDF");
  ASSERT_NE(panel->findChild<QWidget*>("exportAppendixAccessory"), nullptr);
  EXPECT_EQ(appendix->text().toStdString(), ExportWords::appendixCheckbox);
  EXPECT_FALSE(appendix->isChecked());
  panel->resize(760, 560);
  panel->grab().save(QString::fromStdString((test::testOutputDir() / "export-save-panel.png").string()));
  delete panel;

  defaults.set(ExportPanels::expandedStateKey, false);
  delete ExportPanels::makeSavePanel(request, defaults).panel;
  EXPECT_EQ(defaults.value(ExportPanels::expandedStateKey), boost::json::value(false));
}

TEST_F(ExportPanelsTests, SaveAnswersOnceWithTheChoiceOrNothing) {
  test::TempDir folder;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv, which may make the pointer from getenv invalid. After this, saved only
  // tells whether the variable was set at all.
  const std::string previous = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  QWidget window;
  const MessageExport::Request request{"Hi \u2014 2024-03-05.pdf", folder.path(), "Hi"};
  for (const bool accept : {false, true}) {
    int calls = 0;
    std::optional<MessageExport::Choice> answer;
    ExportPanels::save(request, &window, [&](std::optional<MessageExport::Choice> choice) {
      ++calls;
      answer = choice;
    });
    // The panel is a child of the window, and save has returned while it is still open.
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    panel->findChild<QCheckBox*>()->setChecked(true);
    // QFileDialog makes accept protected, so the call goes through QDialog, where it is public. It
    // is virtual, so the file dialog's own accept still runs.
    if (accept)
      static_cast<QDialog*>(panel)->accept();
    else
      panel->reject();
    // Deleted before the calls are counted, so a second answer on destruction would show up as 2.
    // It also leaves the window with no old panel for the next round to find.
    delete panel;
    EXPECT_EQ(calls, 1);
    if (accept) {
      EXPECT_EQ(answer, (MessageExport::Choice{folder.path() / request.suggestedName, true}));
    } else {
      EXPECT_FALSE(answer);
    }
  }
  // Accepting only reports the chosen path; the panel writes no file there.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / request.suggestedName));
  // A variable that was unset is removed again, since an empty value is not the same as none.
  if (saved)
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(ExportPanelsTests, PrintTabLaysThePagesOutAgain) {
  PrintPagesView pages(document(longMessage(20), MessageAnalysis{}), ExportPaper::letter(), false, 1000);
  // The count without the appendix, to which the second click below has to return exactly.
  const int without = pages.pageCount();
  QPrinter printer;
  const auto [panel, accessory] = ExportPanels::makePrintPanel(printer, pages);
  EXPECT_EQ(accessory->windowTitle(), "Message inspector");
  EXPECT_EQ(accessory->localizedSummaryItems(),
            (std::vector<AppendixAccessoryController::SummaryItem>{{"Message inspector", "Not included"}}));
  // A click goes the way a user's does: the checkbox changes the accessory, the pages are laid out
  // again and the panel's last page moves with them.
  accessory->checkbox()->click();
  EXPECT_TRUE(accessory->includeAppendix());
  EXPECT_GT(pages.pageCount(), without);
  EXPECT_EQ(panel->maxPage(), pages.pageCount());
  EXPECT_EQ(accessory->localizedSummaryItems().front().description, "Included as an appendix");
  accessory->checkbox()->click();
  EXPECT_EQ(pages.pageCount(), without);
  EXPECT_EQ(AppendixAccessoryController::keyPathsForValuesAffectingPreview(), std::set<std::string>{"includeAppendix"});
  // The panel goes before the printer and the pages it was made with, which are destroyed at the
  // end of the test.
  delete panel;
}

TEST_F(ExportPanelsTests, FailureAlertShowsReasonNextStepAndSelectableDetails) {
  QWidget window;
  const UserMessage message = ExportWords::saveFailed("/tmp/out.pdf\ncould not write /tmp/out.pdf");
  EXPECT_EQ(ExportPanels::informativeText(message),
            "The system didn’t let Letterwise write the file there, or the disk is full. Choose another folder, or "
            "use File ▸ Print… and print to a PDF file.");
  QMessageBox* alert = ExportPanels::failed(message, &window);
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->text(), "Letterwise couldn’t save the PDF.");
  EXPECT_EQ(alert->icon(), QMessageBox::Warning);
  const auto* details = alert->findChild<QLabel*>("exportFailureDetails");
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->text(), "/tmp/out.pdf\ncould not write /tmp/out.pdf");
  EXPECT_TRUE(details->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_EQ(alert->buttons().size(), 1);
  // The details stand above the OK button, under the texts.
  alert->show();
  // Lets the layout settle, as the positions compared below mean nothing before that.
  QApplication::processEvents();
  const QWidget* ok = alert->button(QMessageBox::Ok);
  // Both points are mapped into the alert, where y grows downwards: the bottom edge of the details
  // must be above the top edge of the button.
  EXPECT_LT(details->mapTo(alert, QPoint(0, details->height())).y(), ok->mapTo(alert, QPoint(0, 0)).y());
  // This is the object name Qt itself gives the informative text.
  const auto* informative = alert->findChild<QLabel*>("qt_msgbox_informativelabel");
  ASSERT_NE(informative, nullptr);
  // The 1 lets the two labels touch: if the informative text ends at 100, details starting at 100
  // pass and at 99 fail.
  EXPECT_GT(details->mapTo(alert, QPoint(0, 0)).y(),
            informative->mapTo(alert, QPoint(0, informative->height())).y() - 1);
  EXPECT_TRUE(alert->grab().toImage().save(
      QString::fromStdString((test::testOutputDir() / "export-failure-alert.png").string())));
  alert->close();
}

}  // namespace
}  // namespace letterwise
