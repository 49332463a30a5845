/*
 * Composes small groups of controls and turns a refused settings write into a plain false.
 */
#include "LetterwiseKit/Settings/SettingsWidgets.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Settings/SettingsForm.hpp"

namespace letterwise {

QWidget* checkboxWithHelp(QAbstractButton* box, std::string_view help) {
  auto* stack = new QWidget;
  auto* column = new QVBoxLayout(stack);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addWidget(box, 0, Qt::AlignLeft);
  QLabel* text = SettingsForm::help(help);
  text->setContentsMargins(20, 0, 0, 0);
  // The indent counts towards the maximum width, so 400 less 20 leaves 380 for the text.
  text->setMaximumWidth(380 + 20);
  column->addWidget(text);
  // Expanding makes a form row give the stack the full column, which the wrapping help text needs.
  stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  return stack;
}

bool storeQuietly(const std::function<void()>& write) {
  try {
    write();
    return true;
  } catch (const PlatformError&) {
    // Only PlatformError means a refusal; other exceptions pass on to the caller.
    return false;
  }
}

QWidget* settingsGroup(std::initializer_list<QWidget*> views, int spacing) {
  auto* group = new QWidget;
  auto* line = new QHBoxLayout(group);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(spacing);
  for (QWidget* view : views) line->addWidget(view, 0, Qt::AlignVCenter);
  // Its natural width, less what a part that may shrink gives up when the column is narrower.
  group->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
  return group;
}

}  // namespace letterwise
