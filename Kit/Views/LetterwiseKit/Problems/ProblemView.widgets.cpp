/*
 * Shows a user message as a column of labels, a row of buttons and the details, hidden until asked
 * for. show() refills the texts and makes new remedy buttons; a click on one, or Return for the
 * first, reaches acted(), which turns the button's object name back into an action for onAction.
 * Set onAction before show(), since the remedy buttons are made only if it is set by then. New
 * text or a toggle of Details changes the height needed, which fit() measures.
 */
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <cmath>

#include "LetterwiseKit/Platform/ExpandingButton.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Problems/ProblemView.hpp"

namespace letterwise {

namespace {

constexpr int spacing = 8;
// The next step stands 14 above the buttons, the layout's 8 and this, only while it is shown.
constexpr int extraAfterNextStep = 14 - spacing;

QLabel* wrappingLabel(QWidget* parent, const QFont& font) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  // Plain text shows angle brackets in a message as characters instead of reading them as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  // Ignored keeps a long text from widening the panel; the label wraps to the width it is given.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

ProblemView::ProblemView(QWidget* parent) : QWidget(parent) {
  headline_ = wrappingLabel(this, qtFont(TextStyle::title3, FontWeight::semibold));
  reason_ = wrappingLabel(this, qtFont(TextStyle::body));
  nextStep_ = wrappingLabel(this, qtFont(TextStyle::body));
  nextStep_->setForegroundRole(QPalette::PlaceholderText);
  details_ = new ProblemDetails(this);
  details_->setFont(qtFont(TextStyle::small, FontWeight::regular, FontFamily::monospaced));
  details_->hide();
  headline_->setAccessibleDescription(QStringLiteral("heading"));

  buttons_ = new QWidget(this);
  buttonLayout_ = new QHBoxLayout(buttons_);
  buttonLayout_->setContentsMargins(0, 0, 0, 0);
  buttonLayout_->setSpacing(spacing);
  detailsButton_ = new QPushButton(QStringLiteral("Details"), buttons_);
  detailsButton_->setCheckable(true);
  detailsButton_->setFont(qtFont(TextStyle::body));
  detailsButton_->setAccessibleDescription(QStringLiteral("Shows what the system reported, for support."));
  detailsButton_->setToolTip(QStringLiteral("Shows what the system reported, for support."));
  makeExpanding(*detailsButton_);
  connect(detailsButton_, &QPushButton::toggled, this, [this](bool on) { toggleDetails(on); });
  buttonLayout_->addWidget(detailsButton_);
  // The stretch ends the row and takes the spare width, so the buttons keep to the left.
  buttonLayout_->addStretch(1);

  stack_ = new QVBoxLayout(this);
  stack_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(spacing);
  stack_->addWidget(headline_);
  stack_->addWidget(reason_);
  stack_->addWidget(nextStep_);
  afterNextStep_ = new QSpacerItem(0, extraAfterNextStep, QSizePolicy::Minimum, QSizePolicy::Fixed);
  stack_->addItem(afterNextStep_);
  stack_->addWidget(buttons_);
  stack_->addWidget(details_);
  stack_->addStretch(1);
}

void ProblemView::show(const UserMessage& message) {
  shown_ = message;
  headline_->setText(qtText(message.headline));
  reason_->setText(qtText(message.reason));
  nextStep_->setText(message.nextStep ? qtText(*message.nextStep) : QString());
  nextStep_->setVisible(message.nextStep.has_value());
  // A spacer item cannot be hidden, so it shrinks to 0 when there is no next step, leaving just
  // the layout's ordinary spacing.
  afterNextStep_->changeSize(0, message.nextStep ? extraAfterNextStep : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);

  details_->setText(qtText(message.details));
  // Unchecking emits toggled only if Details was open, so the details are also hidden directly
  // below.
  detailsButton_->setChecked(false);
  details_->hide();
  detailsButton_->setVisible(!message.details.empty());

  // Deleting a button takes it out of the row and destroys the shortcuts it owns, so an old remedy
  // no longer answers Return.
  for (auto* button : actionButtons_) delete button;
  actionButtons_.clear();
  if (onAction) {
    for (UserMessage::Action action : message.actions) {
      auto* button = new QPushButton(qtText(UserMessage::title(action)), buttons_);
      button->setObjectName(qtText(toString(action)));
      button->setFont(qtFont(TextStyle::body));
      connect(button, &QPushButton::clicked, this, [this, button] { acted(*button); });
      // The count so far is the insert position: the first remedy goes to 0, the second to 1,
      // which keeps the message's order and leaves Details after them.
      buttonLayout_->insertWidget(static_cast<int>(actionButtons_.size()), button);
      actionButtons_.push_back(button);
    }
  }
  // The first remedy answers Return while the panel is shown. A default button would need a
  // dialog around it; a shortcut owned by the button goes away with it.
  if (!actionButtons_.empty()) {
    QPushButton* first = actionButtons_.front();
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
      auto* shortcut = new QShortcut(QKeySequence(key), first);
      connect(shortcut, &QShortcut::activated, first, [first] { first->click(); });
    }
  }
  buttons_->setVisible(!actionButtons_.empty() || !message.details.empty());
  // Changing a spacer's size does not reach the layout by itself; this drops the sizes it had
  // cached.
  stack_->invalidate();
}

int ProblemView::fit(int width) {
  // The width is set first because ProblemDetails bases its size hints on its current width.
  // Activating the layout then passes the new width to the children before the height is asked
  // for.
  resize(width, height());
  stack_->invalidate();
  stack_->activate();
  const int needed = stack_->hasHeightForWidth() ? stack_->heightForWidth(width) : stack_->sizeHint().height();
  resize(width, needed);
  return needed;
}

void ProblemView::acted(const QPushButton& button) {
  const std::string name = button.objectName().toStdString();
  const auto action = fromString<UserMessage::Action>(name);
  // A name that matches no action is ignored, and the owner hears nothing.
  if (!action) return;
  if (onAction) onAction(*action);
}

void ProblemView::toggleDetails(bool on) {
  details_->setVisible(on);
  // The owner gives the panel its height; a layout request tells it to ask fit() again.
  updateGeometry();
}

}  // namespace letterwise
