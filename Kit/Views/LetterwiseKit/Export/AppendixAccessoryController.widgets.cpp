/*
 * Keeps one choice in step between the checkbox, the pages being printed and an optional listener.
 * A click arrives through toggled() and takes the same path as a call from code,
 * setIncludeAppendix().
 */
#include "LetterwiseKit/Export/AppendixAccessoryController.hpp"

#include <QCheckBox>
#include <QSignalBlocker>

#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

AppendixAccessoryController::AppendixAccessoryController(PrintPagesView& pages, QWidget* parent)
    : QWidget(parent),
      pages_(&pages),
      checkbox_(new QCheckBox(QString::fromUtf8(ExportWords::appendixCheckbox.data(),
                                                static_cast<qsizetype>(ExportWords::appendixCheckbox.size())),
                              this)),
      includeAppendix_(pages.includeAppendix()) {
  setWindowTitle(QString::fromUtf8(ExportWords::appendixSummaryName.data(),
                                   static_cast<qsizetype>(ExportWords::appendixSummaryName.size())));
  setObjectName(QStringLiteral("exportAppendixTab"));
  checkbox_->setFont(qtFont(TextStyle::body));
  // Done before the signal is connected, so taking over the pages' state neither sets it on them
  // again nor calls onChange.
  checkbox_->setChecked(includeAppendix_);
  checkbox_->adjustSize();
  checkbox_->move(20, 12);
  // Leaves the same margin on both sides: 20 left and right, 12 above and below.
  setMinimumSize(checkbox_->width() + 40, checkbox_->height() + 24);
  QObject::connect(checkbox_, &QCheckBox::toggled, this, [this](bool checked) { toggled(checked); });
}

void AppendixAccessoryController::toggled(bool checked) { setIncludeAppendix(checked); }

void AppendixAccessoryController::setIncludeAppendix(bool include) {
  includeAppendix_ = include;
  pages_->setIncludeAppendix(include);
  if (checkbox_->isChecked() != include) {
    // Unblocked, setChecked() would emit toggled and enter this method again, calling onChange
    // twice. After a click the box already matches and this is skipped.
    const QSignalBlocker quiet(checkbox_);
    checkbox_->setChecked(include);
  }
  // Comes last, so a listener finds the pages and the checkbox already updated.
  if (onChange) onChange(include);
}

std::vector<AppendixAccessoryController::SummaryItem> AppendixAccessoryController::localizedSummaryItems() const {
  return {{std::string(ExportWords::appendixSummaryName),
           std::string(includeAppendix_ ? ExportWords::appendixIncluded : ExportWords::appendixLeftOut)}};
}

std::set<std::string> AppendixAccessoryController::keyPathsForValuesAffectingPreview() { return {"includeAppendix"}; }

}  // namespace letterwise
