/*
 * Shows the outcome of an action as a short line that fades, or, for a failure, as a popover at a
 * control. show() records the status and raises generation_; delayed blocks compare the generation
 * they captured, so a block left from an older status does nothing. Failures go through
 * presentFailure(), which puts a FailureView inside a Popover. That popover deletes itself on
 * closing and reports back through onClose, unless closeQuietly() cut the link first. The keys in
 * dismissed_ and presented_ decide whether an outcome may appear again.
 */
#include "LetterwiseKit/Settings/StatusLine.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Settings/SettingsForm.hpp"
#include "LetterwiseKit/Settings/SettingsGeometry.hpp"

namespace letterwise {

namespace {

// With the 16 margins on both sides of FailureView's layout this gives FailureView::width, 300 + 2
// * 16 = 332, so the numbers must change together.
constexpr int messageWidth = 300;

QLabel* wrapping(std::string_view text, TextStyle style) {
  auto* label = new QLabel(qtText(text));
  label->setWordWrap(true);
  // QLabel detects rich text by itself; plain text keeps a system report with angle brackets in it
  // readable as written.
  label->setTextFormat(Qt::PlainText);
  label->setFont(qtFont(style));
  label->setFixedWidth(messageWidth);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// Reuses the widget's opacity effect or installs one that the widget then owns. A new effect
// starts at Qt's default of 0.7, so a caller that needs a definite opacity must set it.
QGraphicsOpacityEffect* opacityOf(QWidget* view) {
  if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect())) return effect;
  auto* effect = new QGraphicsOpacityEffect(view);
  view->setGraphicsEffect(effect);
  return effect;
}

}  // namespace

// --- FailureView

FailureView::FailureView(std::string_view text, std::optional<std::string> detail, QWidget* parent) : QWidget(parent) {
  message_ = wrapping(text, TextStyle::body);
  message_->setTextInteractionFlags(Qt::NoTextInteraction);
  details_ = wrapping(detail.value_or(""), TextStyle::small);
  details_->setForegroundRole(QPalette::PlaceholderText);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  details_->hide();

  disclosure_ = new QWidget;
  detailsButton_ = new QToolButton(disclosure_);
  detailsButton_->setCheckable(true);
  detailsButton_->setArrowType(Qt::RightArrow);
  detailsButton_->setAutoRaise(true);
  detailsButton_->setAccessibleName(QStringLiteral("Details"));
  detailsButton_->setAccessibleDescription(QStringLiteral("Shows what the system reported, for support."));
  detailsButton_->setToolTip(QStringLiteral("Shows what the system reported, for support."));
  connect(detailsButton_, &QToolButton::toggled, this, [this] { toggleDetails(); });
  detailsLabel_ = new QLabel(QStringLiteral("Details"), disclosure_);
  detailsLabel_->setFont(qtFont(TextStyle::small));
  // QLabel has no clicked signal, so eventFilter() turns a mouse release on the label into a
  // toggle of the button.
  detailsLabel_->installEventFilter(this);
  auto* line = new QHBoxLayout(disclosure_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(detailsButton_);
  line->addWidget(detailsLabel_);
  line->addStretch(1);
  disclosure_->setVisible(detail && !detail->empty());

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(16, 14, 16, 14);
  stack->setSpacing(8);
  // Ties the view to its layout's size hint, so it grows and shrinks with the details.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  stack->addWidget(message_);
  stack->addWidget(disclosure_);
  stack->addWidget(details_);
  setFocusPolicy(Qt::StrongFocus);
}

// Runs from the button's toggled signal, so a click on the arrow and one on the label take the
// same path, and the checked state alone decides what is shown.
void FailureView::toggleDetails() {
  const bool open = detailsButton_->isChecked();
  details_->setVisible(open);
  detailsButton_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  QAccessible::State expanded;
  // The event names the state that changed, not its new value, so this is true on closing as well.
  expanded.expanded = true;
  QAccessibleStateChangeEvent change(detailsButton_, expanded);
  QAccessible::updateAccessibility(&change);
  // The layout is recomputed first, so that adjustSize() and the size hint read by
  // Popover::fitContent() include the change just made.
  if (QLayout* stack = layout()) stack->activate();
  adjustSize();
  if (onResize) onResize();
}

void FailureView::clickedDetailsLabel() { detailsButton_->toggle(); }

void FailureView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    // This closes the popover with its onClose still set, so Escape counts as the user's
    // dismissal.
    if (onDismiss) onDismiss();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool FailureView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == detailsLabel_ && event->type() == QEvent::MouseButtonRelease) {
    clickedDetailsLabel();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// --- Popover

Popover::Popover(QWidget* content) : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), content_(content) {
  // The popover has no parent to delete it, so closing is what frees it, together with the content
  // its layout adopted. Whoever keeps a pointer to it needs a QPointer.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(content_);
  setFocusProxy(content_);
  // Clicks on other widgets never reach this one, so the filter sits on the application and sees
  // the events of every widget.
  qApp->installEventFilter(this);
  fitContent();
}

Popover::~Popover() { qApp->removeEventFilter(this); }

void Popover::fitContent() {
  if (QLayout* box = layout()) box->activate();
  resize(content_->sizeHint());
}

void Popover::showAt(QWidget* anchor) {
  // The size must be settled first, because width() and height() feed the placement below.
  fitContent();
  const QPoint topLeft = anchor->mapToGlobal(QPoint(0, 0));
  const SettingsRect anchorRect{static_cast<double>(topLeft.x()), static_cast<double>(topLeft.y()),
                                static_cast<double>(anchor->width()), static_cast<double>(anchor->height())};
  SettingsRect screenRect;
  if (QScreen* screen = anchor->screen()) {
    const QRect available = screen->availableGeometry();
    screenRect = {static_cast<double>(available.x()), static_cast<double>(available.y()),
                  static_cast<double>(available.width()), static_cast<double>(available.height())};
  }
  const auto origin = popoverOrigin(anchorRect, width(), height(), screenRect);
  move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
  show();
  raise();
  activateWindow();
  // With the focus on the content, Escape reaches FailureView::keyPressEvent().
  content_->setFocus(Qt::PopupFocusReason);
}

void Popover::closeQuietly() {
  // closeEvent() runs inside close(), so the callback has to be gone before that call.
  onClose = nullptr;
  close();
}

void Popover::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    // The callback is moved out and cleared before it runs, so it is told at most once, even if it
    // leads back to this popover.
    if (auto told = std::move(onClose)) {
      onClose = nullptr;
      told(this);
    }
  }
  QWidget::closeEvent(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
  // A click anywhere outside the popover is the user's dismissal.
  if (event->type() == QEvent::MouseButtonPress && isVisible()) {
    // Qt also sends the press to a window object that is not a QWidget; the cast skips that one.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() != this) {
      const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
      if (!frameGeometry().contains(global.toPoint())) close();
    }
  }
  // The press is not consumed, so the click that dismisses the popover still acts on whatever it
  // hit.
  return QWidget::eventFilter(watched, event);
}

// --- StatusLine

StatusLine::StatusLine(QLabel* field) : field_(field), self_(std::make_shared<StatusLine*>(this)) {
  field_->setWordWrap(false);
  field_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  field_->setAccessibleName(QString());

  check_ = new QLabel;
  const QPalette palette = field_->palette();
  check_->setPixmap(tintedSymbol("checkmark.circle.fill", static_cast<int>(std::lround(pointSize(TextStyle::small))),
                                 systemGreen(palette), field_->devicePixelRatioF()));
  check_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QSizePolicy keepsPlace = check_->sizePolicy();
  // A hidden check mark keeps its space, so the words stay in place whether or not it is shown.
  keepsPlace.setRetainSizeWhenHidden(true);
  check_->setSizePolicy(keepsPlace);

  view_ = new QWidget;
  auto* line = new QHBoxLayout(view_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(check_, 0, Qt::AlignVCenter);
  line->addWidget(field_, 1, Qt::AlignVCenter);
  // At most 78 wide, and no wider than its neighbours leave it.
  view_->setMaximumWidth(width);
  view_->setMinimumWidth(0);
  view_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The line is hidden by opacity instead of hide(), so it keeps its room in the pane's layout.
  opacityOf(view_)->setOpacity(0);
  check_->hide();

  std::weak_ptr<StatusLine*> weak = self_;
  schedule = [](double seconds, std::function<void()> block) {
    // The timer's context is qApp, so a block can fire after the StatusLine is gone; blocks must
    // check self_ through a weak pointer, as those in this class do.
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), qApp, std::move(block));
  };
  post = [](QObject* element, const std::string& sentence, int) {
    // The name is set before the alert, so that a screen reader asking the element for its name
    // finds the sentence. This default ignores the priority.
    if (auto* widget = qobject_cast<QWidget*>(element)) widget->setAccessibleName(qtText(sentence));
    QAccessibleEvent alert(element, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
  };
  reduceMotion = [] { return !QApplication::isEffectEnabled(Qt::UI_General); };
  present = [](Popover* popover, QWidget* anchor) {
    if (!anchor->isVisible()) return false;
    popover->showAt(anchor);
    return true;
  };
}

StatusLine::~StatusLine() {
  // Resetting this first makes later weak.lock() calls fail, so pending timers and popover
  // callbacks no longer reach the line.
  self_.reset();
  closeQuietly();
  // A view placed in a pane belongs to its parent; only one that was never placed is deleted here.
  if (view_ && !view_->parent()) delete view_;
}

QWidget* StatusLine::view() { return view_; }

bool StatusLine::isShowing() const { return view_ && opacityOf(view_)->opacity() > 0; }

bool StatusLine::isCheckShown() const { return isShowing() && !check_->isHidden(); }

void StatusLine::setShown(bool view, bool check) {
  // The view is null once a parent has deleted it, and the check mark goes with it.
  if (!view_) return;
  opacityOf(view_)->setOpacity(view ? 1 : 0);
  check_->setVisible(check);
}

void StatusLine::setToolTip(const std::string& sentence) {
  field_->setToolTip(qtText(sentence));
  field_->setAccessibleName(qtText(sentence));
}

void StatusLine::announce(const std::string& sentence) {
  if (post) post(field_, sentence, announcementPriority);
}

void StatusLine::show(const std::string& sentence, const std::string& words, const std::optional<std::string>& detail,
                      Kind kind, const std::optional<std::string>& id) {
  const std::string key = id.value_or(sentence);
  // A repeated status keeps its generation and its running timers. A repeated failure is still
  // passed on, since it may not have been presented yet, for lack of an anchor or because the pane
  // left the screen.
  if (current_ && current_->text == sentence && current_->kind == kind && current_->key == key) {
    if (kind == Kind::failure && !sentence.empty()) presentFailure(sentence, detail, key);
    return;
  }
  current_ = Current{sentence, kind, key};
  const int generation = ++generation_;
  if (!(kind == Kind::failure && !sentence.empty())) closeQuietly();
  std::weak_ptr<StatusLine*> weak = self_;
  // A block that runs only while the line lives and still shows this status.
  auto whileCurrent = [weak, generation](auto body) {
    return [weak, generation, body] {
      auto line = weak.lock();
      if (line && (*line)->generation_ == generation) body(**line);
    };
  };

  switch (kind) {
    case Kind::progress:
      field_->setText(qtText(words));
      setToolTip(sentence);
      setShown(!words.empty(), false);
      return;
    case Kind::success:
      if (sentence.empty()) {
        field_->setText(QString());
        setToolTip("");
        setShown(false, false);
        return;
      }
      field_->setText(qtText(changed));
      setToolTip(sentence);
      // This success has already faded out once, so the text and tool tip are set but the line
      // stays hidden.
      if (dismissed_ == key) {
        setShown(false, false);
        return;
      }
      setShown(true, true);
      schedule(announceDelaySeconds, whileCurrent([sentence](StatusLine& line) {
                 if (line.isShowing()) line.announce(sentence);
               }));
      // With the default times the sentence is announced after 0.5 s, the fade starts at 3.0 s and
      // ends at about 3.4 s.
      schedule(holdSeconds, whileCurrent([whileCurrent, key](StatusLine& line) {
                 // The generation is checked again when the fade ends, as the status may change
                 // meanwhile. Only a completed fade records the key as dismissed.
                 auto gone = whileCurrent([key](StatusLine& line) {
                   line.setShown(false, false);
                   line.field_->setAccessibleName(QString());
                   line.dismissed_ = key;
                 });
                 if (line.reduceMotion && line.reduceMotion())
                   gone();
                 else
                   line.animateOut(line.view_, line.fadeSeconds, gone);
               }));
      return;
    case Kind::failure:
      field_->setText(QString());
      setToolTip("");
      setShown(false, false);
      if (!sentence.empty()) presentFailure(sentence, detail, key);
      return;
  }
}

void StatusLine::presentFailure(const std::string& sentence, const std::optional<std::string>& detail,
                                const std::string& key) {
  if (dismissed_ == key || presented_ == key) return;
  QWidget* at = anchor ? anchor() : nullptr;
  // Nothing is recorded without an anchor, so a later show() of the same failure tries again.
  if (!at) return;
  closeQuietly();

  auto* failureView = new FailureView(sentence, detail);
  auto* shown = new Popover(failureView);
  std::weak_ptr<StatusLine*> weak = self_;
  shown->onClose = [weak](Popover* closed) {
    if (auto line = weak.lock()) (*line)->popoverDidClose(closed);
  };
  // The view's callbacks hold the popover through a QPointer, which turns null when it is deleted.
  QPointer<Popover> held = shown;
  failureView->onResize = [held] {
    if (held) held->fitContent();
  };
  failureView->onDismiss = [held] {
    if (held) held->close();
  };
  if (!present || !present(shown, at)) {
    // Closing frees the popover that was not shown, and presented_ stays as it was, so the failure
    // can be tried again.
    shown->closeQuietly();
    return;
  }
  popover_ = shown;
  presented_ = key;
  const int generation = generation_;
  schedule(announceDelaySeconds, [weak, generation, held, sentence] {
    auto line = weak.lock();
    // The user closing the popover does not raise generation_, so the block also checks that this
    // popover is still the current one.
    if (line && (*line)->generation_ == generation && held && (*line)->popover_ == held) (*line)->announce(sentence);
  });
}

void StatusLine::closeQuietly() {
  if (Popover* shown = popover_) {
    popover_ = nullptr;
    shown->closeQuietly();
  }
}

void StatusLine::controlWillLeaveTheScreen() {
  closeQuietly();
  // dismissed_ is kept, so a failure the user closed stays closed when the pane returns.
  presented_.reset();
}

void StatusLine::popoverDidClose(Popover* closed) {
  // A popover that is no longer the current one must not mark the current outcome as dismissed.
  if (!closed || closed != popover_) return;
  popover_ = nullptr;
  dismissed_ = presented_;
}

// The cast relies on presentFailure() being the one place that sets popover_, with a FailureView
// as its content.
FailureView* StatusLine::failure() const { return popover_ ? static_cast<FailureView*>(popover_->content()) : nullptr; }

void StatusLine::fade(QWidget* view, double seconds, std::function<void()> completion) {
  auto* effect = opacityOf(view);
  // Here the completion runs before fade() returns; otherwise it runs from the event loop.
  if (seconds <= 0) {
    effect->setOpacity(0);
    if (completion) completion();
    return;
  }
  // No start value is set, so the fade begins at the current opacity. The effect owns the
  // animation: if the view is destroyed midway, the completion does not run.
  auto* animation = new QPropertyAnimation(effect, "opacity", effect);
  animation->setDuration(static_cast<int>(std::lround(seconds * 1000)));
  animation->setEndValue(0.0);
  QObject::connect(animation, &QPropertyAnimation::finished, effect, [completion = std::move(completion)] {
    if (completion) completion();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace letterwise
