/*
 * Runs the dialogs around an export: choosing a PDF file, choosing print options and reporting a
 * failure. Saving pairs a file dialog with an appendix checkbox, reads both when the dialog
 * finishes and passes the answer to a completion. Printing sets up a printer, may let the user
 * adjust it in a panel, then hands pages and range to MessageExport::run before returning. The
 * save and failure dialogs return at once when they have a window and block when they have none.
 */
#include "LetterwiseKit/Export/ExportPanels.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "LetterwiseKit/Export/AppendixAccessoryController.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"

namespace letterwise {

UserSettings ExportPanels::standardDefaults() {
  return UserSettings(std::string(BodyViewPreference::applicationDomain));
}

ExportPanels::Accessory ExportPanels::appendixAccessory() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("exportAppendixAccessory"));
  auto* stack = new QVBoxLayout(view);
  stack->setContentsMargins(accessoryMargin, accessoryMargin, accessoryMargin, accessoryMargin);
  stack->setSpacing(4);
  stack->setAlignment(Qt::AlignLeft);
  // Every save starts with the appendix left out.
  auto* checkbox = new QCheckBox(qtText(ExportWords::appendixCheckbox), view);
  checkbox->setChecked(false);
  auto* hint = new QLabel(qtText(ExportWords::appendixHint), view);
  hint->setFont(qtFont(TextStyle::small));
  hint->setForegroundRole(QPalette::PlaceholderText);
  hint->setWordWrap(false);
  hint->setTextFormat(Qt::PlainText);
  stack->addWidget(checkbox);
  stack->addWidget(hint);
  // At least 600 wide: a hint of 450 gives 600, a hint of 700 stays 700.
  view->setMinimumWidth(std::max(600, view->sizeHint().width()));
  // The view has no parent yet, so the caller must give it one; the checkbox lives and dies with
  // the view.
  return {view, checkbox};
}

ExportPanels::SavePanel ExportPanels::makeSavePanel(const MessageExport::Request& request, const UserSettings& defaults,
                                                    QWidget* parent) {
  // Only when missing: a choice the user made before, either way, stays.
  if (!defaults.value(expandedStateKey)) {
    try {
      defaults.set(expandedStateKey, true);
    } catch (const std::exception&) {
      // Settings that cannot be written change nothing about the export itself.
    }
  }
  auto* panel = new QFileDialog(parent);
  // Set before the other properties: only Qt's own dialog has a widget layout that the message and
  // accessory can join.
  panel->setOption(QFileDialog::DontUseNativeDialog, true);
  panel->setAcceptMode(QFileDialog::AcceptSave);
  panel->setFileMode(QFileDialog::AnyFile);
  panel->setNameFilter(QStringLiteral("PDF (*.pdf)"));
  // A name typed without a suffix gets this one: "letter" is returned as "letter.pdf".
  panel->setDefaultSuffix(QStringLiteral("pdf"));
  if (request.directory) panel->setDirectory(QString::fromStdString(request.directory->string()));
  panel->selectFile(QString::fromStdString(request.suggestedName));
  panel->setWindowTitle(QString::fromStdString(request.title));
  panel->setLabelText(QFileDialog::Accept, qtText(ExportWords::savePrompt));

  const Accessory accessory = appendixAccessory();
  auto* message = new QLabel(qtText(ExportWords::saveMessage));
  message->setObjectName(QStringLiteral("exportSaveMessage"));
  message->setFont(qtFont(TextStyle::body, FontWeight::semibold));
  // Qt's own dialog lays itself out on a grid; the message and the accessory go below it.
  if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
    // Read once, before anything is added, because adding a row raises the count. With 4 rows the
    // message takes row 4 and the accessory row 5.
    const int row = grid->rowCount();
    grid->addWidget(message, row, 0, 1, grid->columnCount());
    grid->addWidget(accessory.view, row + 1, 0, 1, grid->columnCount());
  } else {
    // Without a grid the two still become children of the panel, so they are deleted with it and
    // the checkbox pointer stays valid as long as the panel does.
    message->setParent(panel);
    accessory.view->setParent(panel);
  }
  return {panel, accessory.checkbox};
}

void ExportPanels::save(const MessageExport::Request& request, QWidget* window,
                        std::function<void(std::optional<MessageExport::Choice>)> completion) {
  const SavePanel save = makeSavePanel(request, standardDefaults(), window);
  QFileDialog* panel = save.panel;
  QCheckBox* appendix = save.appendix;
  // Runs on accept and on cancel alike. The checkbox is read here, while the panel that owns it
  // still exists.
  QObject::connect(panel, &QDialog::finished, panel, [panel, appendix, completion](int result) {
    std::optional<MessageExport::Choice> choice;
    const QStringList files = panel->selectedFiles();
    // The result has to be checked as well, since a cancelled dialog can still report selected
    // files. A cancel leaves the choice empty.
    if (result == QDialog::Accepted && !files.isEmpty())
      choice = MessageExport::Choice{files.front().toStdString(), appendix->isChecked()};
    // The panel is still emitting its own signal, so its deletion waits for the event loop.
    panel->deleteLater();
    if (completion) completion(choice);
  });
  // With a window this returns before the user has answered, so the completion must own whatever
  // it needs later. Without one, the completion has already run when save returns.
  if (window) {
    panel->open();
  } else {
    panel->exec();
  }
}

// The dialog keeps using the printer and the pages, so both must outlive it.
ExportPanels::PrintPanel ExportPanels::makePrintPanel(QPrinter& printer, PrintPagesView& pages, QWidget* parent) {
  auto* panel = new QPrintDialog(&printer, parent);
  auto* accessory = new AppendixAccessoryController(pages);
  // The dialog takes ownership of the tab, so deleting the panel deletes the accessory too.
  panel->setOptionTabs({accessory});
  panel->setMinMax(1, pages.pageCount());
  // The page count is read again on each change: if it goes from 3 to 5, the highest page that can
  // be chosen follows.
  accessory->onChange = [panel, &pages](bool) { panel->setMinMax(1, pages.pageCount()); };
  return {panel, accessory};
}

void ExportPanels::print(PrintPagesView& pages, const MessageExport::Operation& operation, QWidget* window) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageLayout(operation.pageLayout);
  // Comes after the page layout, which carries a page mode of its own and would replace this one.
  printer.setFullPage(true);
  printer.setDocName(QString::fromStdString(operation.jobTitle));
  if (operation.savingTo) {
    // Stated outright, so that a path without a .pdf ending still produces a PDF.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(operation.savingTo->string()));
  }
  if (operation.showsPrintPanel) {
    const PrintPanel panel = makePrintPanel(printer, pages, window);
    if (window) panel.panel->setWindowModality(Qt::WindowModal);
    const int result = panel.panel->exec();
    // The result is already saved, so the panel can go on both paths, before the printer and pages
    // it refers to. A cancel then prints nothing.
    delete panel.panel;
    if (result != QDialog::Accepted) return;
  }
  // A last page below the first stands for no chosen range. Only a page range picked in the panel
  // replaces the pair: pages 2 to 4 pass 2 and 4.
  int first = 1;
  int last = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    first = printer.fromPage();
    last = printer.toPage();
  }
  MessageExport::run(pages, printer, first, last);
}

std::string ExportPanels::informativeText(const UserMessage& message) {
  std::string summary = message.summary();
  const std::string lead = message.headline + " ";
  // The search resumes where the text was removed, so back-to-back repeats go too. With the
  // headline "Export failed.", the summary "Export failed. The disk is full." becomes "The disk is
  // full."
  for (std::size_t at = summary.find(lead); at != std::string::npos; at = summary.find(lead, at))
    summary.erase(at, lead.size());
  return summary;
}

QMessageBox* ExportPanels::failed(const UserMessage& message, QWidget* window) {
  auto* alert = new QMessageBox(window);
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setIcon(QMessageBox::Warning);
  alert->setText(QString::fromStdString(message.headline));
  alert->setInformativeText(QString::fromStdString(informativeText(message)));
  alert->setStandardButtons(QMessageBox::Ok);
  alert->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  if (!message.details.empty()) {
    auto* details = new QLabel(QString::fromStdString(message.details));
    details->setObjectName(QStringLiteral("exportFailureDetails"));
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->setWordWrap(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(static_cast<int>(pointSize(TextStyle::small)));
    details->setFont(font);
    details->setFixedSize(320, 34);
    // Under the texts and above the buttons: the button box moves down a row to make room.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
      auto* box = alert->findChild<QDialogButtonBox*>();
      // These values serve when no button box is found: the details then go in a new last row.
      // Otherwise getItemPosition overwrites all four; a box in row 3 moves to row 4 and the
      // details take row 3.
      int row = grid->rowCount();
      int column = 0;
      int rowSpan = 1;
      int columnSpan = grid->columnCount();
      const int at = box ? grid->indexOf(box) : -1;
      if (at >= 0) {
        grid->getItemPosition(at, &row, &column, &rowSpan, &columnSpan);
        grid->removeWidget(box);
        grid->addWidget(box, row + 1, column, rowSpan, columnSpan);
      }
      // Starts at column 1 to leave the icon's column free, hence one column less in the span.
      grid->addWidget(details, row, 1, 1, grid->columnCount() - 1);
    }
  }
  // A blocking alert has closed and is due for deletion by now, so there is no pointer worth
  // returning.
  if (!window) {
    alert->exec();
    return nullptr;
  }
  alert->open();
  return alert;
}

}  // namespace letterwise
