/*
 * Makes a read-only text edit behave like a wrapping label in a layout, without frame, scroll bars
 * or background. Its height is computed from a width by laying out a copy of the document, which
 * leaves the text on screen undisturbed. Both new text and a resize can change the number of
 * lines, so each tells the layout to ask again.
 */
#include "LetterwiseKit/Problems/ProblemDetails.hpp"

#include <QTextDocument>
#include <cmath>
#include <memory>

namespace letterwise {

ProblemDetails::ProblemDetails(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  // A path or a name with nothing to break at would otherwise run past the panel's edge.
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document()->setDocumentMargin(0);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  // Quiet text on the panel's own background, as the labels around it.
  QPalette colours = palette();
  colours.setColor(QPalette::Base, Qt::transparent);
  colours.setColor(QPalette::Text, colours.color(QPalette::PlaceholderText));
  setPalette(colours);
  // Ignored lets the layout choose the width whatever the text's length, and the flag below makes
  // it ask for the height at that width.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ProblemDetails::setText(const QString& text) {
  setPlainText(text);
  updateGeometry();
}

int ProblemDetails::heightForWidth(int width) const {
  std::unique_ptr<QTextDocument> copy(document()->clone());
  copy->setDefaultFont(font());
  QTextOption option = copy->defaultTextOption();
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  copy->setDefaultTextOption(option);
  // The floor of 1 matters because a negative text width would turn wrapping off.
  copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
  // Rounded up so the last line is not cut: a text 30.2 high asks for 31.
  return static_cast<int>(std::ceil(copy->size().height())) + 2 * frameWidth();
}

QSize ProblemDetails::sizeHint() const { return {width(), heightForWidth(width())}; }

QSize ProblemDetails::minimumSizeHint() const { return {0, heightForWidth(width())}; }

void ProblemDetails::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  updateGeometry();
}

}  // namespace letterwise
