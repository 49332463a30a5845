/*
 * Builds a pane's content on first use, measures the height it needs and points the user to one of
 * its controls. A change of height is remembered and passed on through onSizeChange, while
 * highlight() works only on a pane already built.
 */
#include "LetterwiseKit/Settings/SettingsPane.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>

namespace letterwise {

SettingsPane::SettingsPane(std::string title, std::string symbolName)
    : title_(std::move(title)), symbolName_(std::move(symbolName)) {
  setObjectName(QString::fromStdString(title_));
}

SettingsPane::~SettingsPane() {
  if (QWidget* content = form_.view()) content->removeEventFilter(this);
}

QWidget* SettingsPane::widget() {
  if (!loaded_) {
    // Set before build(), so that a call back into widget() from there does not build twice.
    loaded_ = true;
    build();
    form_.view()->installEventFilter(this);
    render();
  }
  return form_.view();
}

QWidget* SettingsPane::view(SettingsControl) { return nullptr; }

int SettingsPane::fittingHeight() const {
  // Rows that changed post their layout requests; the sizes they report count only once these ran.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QWidget* content = form_.view();
  if (QLayout* layout = content->layout()) {
    // Drops cached sizes, so texts that wrap are measured anew at the form's width.
    layout->invalidate();
    layout->activate();
    if (layout->hasHeightForWidth()) return layout->totalHeightForWidth(SettingsForm::width);
    return layout->totalSizeHint().height();
  }
  return content->sizeHint().height();
}

void SettingsPane::contentChanged() {
  if (!loaded_) return;
  const double height = fittingHeight();
  if (height == lastHeight_) return;
  // Stored before the callback, so a nested call that finds the same height ends at the test
  // above.
  lastHeight_ = height;
  if (onSizeChange) onSizeChange(*this);
}

void SettingsPane::highlight(SettingsControl control) {
  if (!loaded_) return;
  QWidget* target = view(control);
  if (!target) return;
  // Brings rows up to date before they are measured and the ring is placed.
  render();
  QWidget* content = form_.view();
  if (QLayout* layout = content->layout()) layout->activate();
  // Rows opened just now get their places only once the view's size follows its content.
  if (content->height() < fittingHeight()) content->resize(SettingsForm::width, fittingHeight());
  if (QLayout* layout = content->layout()) layout->activate();
  highlighted_ = target;
  if (target->focusPolicy() != Qt::NoFocus && target->isEnabled()) target->setFocus(Qt::OtherFocusReason);
  HighlightRing::show(target, content);
}

bool SettingsPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_.view() && event->type() == QEvent::Hide) viewWillDisappear();
  return QObject::eventFilter(watched, event);
}

}  // namespace letterwise
