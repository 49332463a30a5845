/*
 * Builds the dialog from two wrapped labels and a right-aligned row of buttons, and turns each
 * click into a result number. The caller sets what happens on closing, shows the dialog and reads
 * the result.
 */
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "LetterwiseKit/Help/PromptDialog.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise::PromptDialog {
namespace {

constexpr int textWidth = 360;

QLabel* label(const std::string& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  // Titles and bodies are shown literally, even when they contain markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font);
  label->setFixedWidth(textWidth);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

QDialog* make(const std::string& title, const std::string& body, const std::vector<std::string>& buttons,
              QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(QString::fromStdString(title));
  dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  auto* stack = new QVBoxLayout(dialog);
  stack->setContentsMargins(20, 20, 20, 16);
  stack->setSpacing(8);
  auto* heading = label(title, qtFont(TextStyle::body, FontWeight::bold), dialog);
  heading->setObjectName(QStringLiteral("title"));
  stack->addWidget(heading);
  auto* text = label(body, qtFont(TextStyle::callout), dialog);
  text->setObjectName(QStringLiteral("body"));
  stack->addWidget(text);
  stack->addSpacing(8);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    auto* button = new QPushButton(QString::fromStdString(buttons[i]), dialog);
    button->setDefault(i == 0);
    // Switched off for the others, or a dialog button would become the default on gaining focus.
    button->setAutoDefault(i == 0);
    // The second button ends with 1001, which buttonIndex turns back into 1. Escape ends with 0,
    // giving -1000, which matches no button.
    const int result = firstButtonResult + static_cast<int>(i);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    row->addWidget(button);
  }
  stack->addLayout(row);
  // The size follows the wrapped text and cannot be changed by hand.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  return dialog;
}

}  // namespace letterwise::PromptDialog
