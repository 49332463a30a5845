/*
 * Shows the panes as tabs in one window and keeps that window as high as the selected pane needs.
 * A tab click, select() or reveal() goes through setSelectedIndex(), which builds the pane's view
 * if needed and reports to selectionStep(); that stores the tab, renders the pane and fits the
 * window. Height changes in the selected pane and new notices lead to fit() as well. Callbacks
 * hold a weak token to the controller, which the destructor withdraws before it takes the panes
 * apart. The window's frame is stored on moves, resizes and hiding, once the constructor has
 * placed it.
 */
#include "LetterwiseKit/Settings/SettingsWindow.hpp"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "LetterwiseKit/Platform/CloseKeys.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Settings/Store/SettingsNotice.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Settings/SettingsForm.hpp"

namespace letterwise {

namespace {

// Rounds to the nearest whole pixel, so 10.6 becomes 11 where a plain cast would give 10.
int whole(double value) { return static_cast<int>(std::lround(value)); }

SettingsRect rectOf(const QRect& rect) {
  return {static_cast<double>(rect.x()), static_cast<double>(rect.y()), static_cast<double>(rect.width()),
          static_cast<double>(rect.height())};
}

QRect qtRect(const SettingsRect& rect) { return {whole(rect.x), whole(rect.y), whole(rect.width), whole(rect.height)}; }

// A compositor that places windows itself leaves a window no say in where it stands.
bool windowsPlaceThemselves() { return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

// The window of the settings: it reports moves and resizes, and closing it only hides it.
class SettingsWindowWidget : public QWidget {
 public:
  SettingsWindowWidget()
      : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {}

  // Empty until the controller sets it, so the event handlers test it first.
  std::function<void()> onFrameChange;

 protected:
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    if (onFrameChange) onFrameChange();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (onFrameChange) onFrameChange();
  }
  // A hidden window is moved without move events; its frame is kept when it goes.
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (onFrameChange) onFrameChange();
  }
};

}  // namespace

// --- SettingsTabViewController

SettingsTabViewController::SettingsTabViewController(const std::vector<SettingsPane*>& panes)
    : panes_(panes), view_(new QWidget), toolbar_(new QToolBar), stack_(new QStackedWidget) {
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(24, 24));
  group_ = new QActionGroup(toolbar_);
  group_->setExclusive(true);
  for (std::size_t index = 0; index < panes_.size(); ++index) {
    SettingsPane* pane = panes_[index];
    // A title's "&" is a letter, not the mark of a keyboard shortcut.
    QString label = QString::fromStdString(pane->title());
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* tab = toolbar_->addAction(symbolIcon(pane->symbolName(), std::nullopt, &toolbar_->palette()), label);
    tab->setCheckable(true);
    tab->setToolTip(QString::fromStdString(pane->title()));
    group_->addAction(tab);
    tabs_.push_back(tab);
    // triggered comes from the user's choice and not from setChecked(), so the setChecked() call
    // in setSelectedIndex() does not lead back here.
    QObject::connect(tab, &QAction::triggered, toolbar_,
                     [this, index] { setSelectedIndex(static_cast<int>(index), true); });
    // Every pane gets an empty page now, so that a stack index equals its pane index before any
    // view is built.
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    stack_->addWidget(page);
  }
  auto* column = new QVBoxLayout(view_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(toolbar_);
  column->addWidget(stack_, 1);
}

QAction* SettingsTabViewController::tab(int index) const {
  return index >= 0 && index < static_cast<int>(tabs_.size()) ? tabs_[static_cast<std::size_t>(index)] : nullptr;
}

// An index out of range changes nothing. Choosing the current tab again still reports, so its pane
// is rendered and fitted once more.
void SettingsTabViewController::setSelectedIndex(int index, bool report) {
  if (index < 0 || index >= static_cast<int>(panes_.size())) return;
  SettingsPane* pane = panes_[static_cast<std::size_t>(index)];
  QWidget* page = stack_->widget(index);
  // An empty page means the pane was not shown yet. Adding the view gives it a parent, which takes
  // over its ownership from the form.
  if (page->layout()->count() == 0) page->layout()->addWidget(pane->widget());
  selected_ = index;
  tabs_[static_cast<std::size_t>(index)]->setChecked(true);
  stack_->setCurrentIndex(index);
  // Reported last, so that the listener already finds the new index through selectedPane().
  if (report && onSelect) onSelect(*pane);
}

// --- SettingsWindowController

SettingsWindowController::SettingsWindowController(std::vector<std::unique_ptr<SettingsPane>> panes,
                                                   UserSettings defaults)
    : panes_(std::move(panes)),
      defaults_(std::move(defaults)),
      self_(std::make_shared<SettingsWindowController*>(this)) {
  std::vector<SettingsPane*> plain;
  for (auto& pane : panes_) plain.push_back(pane.get());
  tabs_ = std::make_unique<SettingsTabViewController>(plain);

  auto window = std::make_unique<SettingsWindowWidget>();
  auto* box = new QVBoxLayout(window.get());
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(tabs_->view());
  notice_ = SettingsForm::help("");
  notice_->setWordWrap(true);
  notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  notice_->setContentsMargins(20, 8, 20, 12);
  notice_->hide();
  box->addWidget(notice_);
  // The token holds a pointer to the controller without owning it. Once the destructor resets
  // self_, a later lock() yields nothing and the callback does no work.
  std::weak_ptr<SettingsWindowController*> weak = self_;
  // No tab is selected yet, so showNotice() only fills in the line and leaves out the fit, which
  // needs a window.
  if (auto told = SettingsNotices::latest()) showNotice(told->sentence());
  // Told on whichever thread read the file; the line changes on the window's.
  noticeListener_ = SettingsNotices::listen([weak, window = window.get()](const SettingsNotice& notice) {
    // The sentence is copied into the queued call because the notice is only a reference. The weak
    // token is locked when the call runs, as the controller may be gone by then.
    QMetaObject::invokeMethod(
        window,
        [weak, sentence = notice.sentence()] {
          if (auto controller = weak.lock()) (*controller)->showNotice(sentence);
        },
        Qt::QueuedConnection);
  });
  window->onFrameChange = [weak] {
    if (auto controller = weak.lock()) (*controller)->saveFrame();
  };
  // Escape stays with the panes, whose popovers and lines it dismisses.
  addCloseKeys(*window, EscapeCloses::no);
  window_ = std::move(window);

  tabs_->onSelect = [weak](SettingsPane& pane) {
    if (auto controller = weak.lock()) (*controller)->selectionStep(pane, true);
  };
  for (auto& pane : panes_) {
    pane->onSizeChange = [weak](SettingsPane& changed) {
      auto controller = weak.lock();
      // A pane in the background does not resize the window; it is measured when selectionStep()
      // shows it.
      if (controller && &changed == &(*controller)->selectedPane()) (*controller)->fit(changed, true);
    };
    pane->onReveal = [weak](const std::string& title, SettingsControl control) {
      if (auto controller = weak.lock()) (*controller)->reveal(control, title);
    };
  }
  // Without panes there is nothing to fit, and savesFrame_ stays false, so no frame is stored
  // either.
  if (panes_.empty()) return;

  const auto stored = defaults_.string(tabKey);
  SettingsPane* initial = stored ? pane(*stored) : nullptr;
  // A stored title that no pane bears falls back to the first pane, just as a missing one does.
  if (!initial) initial = panes_.front().get();
  int index = 0;
  while (panes_[static_cast<std::size_t>(index)].get() != initial) ++index;
  // Not reported, because selectionStep() is called directly below and would otherwise run twice.
  tabs_->setSelectedIndex(index, false);
  selectionStep(*initial, false);

  const auto saved = defaults_.string(frameName);
  auto frame = saved ? parseFrame(*saved) : std::nullopt;
  // A frame kept from a screen that is gone would put the window where no one can reach it.
  std::vector<SettingsRect> screens;
  for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(rectOf(screen->availableGeometry()));
  if (frame && !isReachable(*frame, screens)) frame.reset();
  // A frame partly off its screen (a smaller screen now, or a window dragged to the edge)
  // comes back whole, as the mailbox windows do.
  if (frame) frame = pulledOnScreen(*frame, screens);
  if (frame && windowsPlaceThemselves()) {
    window_->move(whole(frame->x), whole(frame->y));
  } else if (!frame) {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect available = screen->availableGeometry();
      fit(*initial, false);
      // Centring needs the final size, hence the fit before it. On a screen of 1440 by 900 at the
      // origin the centre is (719, 449), so a window of 600 by 400 goes to (419, 249).
      window_->move(available.center() - QPoint(window_->width() / 2, window_->height() / 2));
    }
  }
  // Moves and resizes up to here came from the set-up itself; saving them would overwrite the
  // stored frame before it was restored.
  savesFrame_ = true;
  fit(*initial, false);
}

void SettingsWindowController::stayClearOf(const QWidget& other) {
  if (!window_ || !windowsPlaceThemselves()) return;
  const QRect mine(window_->pos(), window_->size());
  const QRect theirs(other.pos(), other.size());
  // Windows that only touch do not intersect: one that covers x 100 to 699 stays where it is
  // beside one that starts at 700.
  if (!mine.intersects(theirs)) return;
  const QScreen* screen = other.screen() ? other.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // No origin means there is no room beside the other window, and this one stays put.
  if (auto origin = originBeside(mine.width(), mine.height(), rectOf(theirs), rectOf(screen->availableGeometry())))
    window_->move(whole(origin->x), whole(origin->y));
}

namespace {

// Follows `other` for the settings window until the user first presses a key or a button.
class ClearOfFollower final : public QObject {
 public:
  // `other` is the parent, so the follower is deleted with it at the latest and other_ stays valid
  // meanwhile.
  ClearOfFollower(std::weak_ptr<SettingsWindowController*> settings, QWidget& other)
      : QObject(&other), settings_(std::move(settings)), other_(&other) {
    other.installEventFilter(this);
    // A filter on the application sees presses meant for any of its widgets, whereas the one on
    // `other` sees only events sent to that widget.
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::KeyPress:
        stop();
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (watched == other_) {
          if (auto settings = settings_.lock()) (*settings)->stayClearOf(*other_);
        }
        break;
      default:
        break;
    }
    // The events are only watched: false lets the press or move go on to its receiver.
    return false;
  }

 private:
  void stop() {
    other_->removeEventFilter(this);
    qApp->removeEventFilter(this);
    // Deferred, because stop() runs inside this object's own eventFilter().
    deleteLater();
  }

  std::weak_ptr<SettingsWindowController*> settings_;
  QWidget* other_;
};

}  // namespace

void SettingsWindowController::stayClearOfUntilPlaced(QWidget& other) {
  stayClearOf(other);
  new ClearOfFollower(self_, other);
}

// The order matters: the frame is saved while the callbacks and the window still work, and the
// token is withdrawn before hide(), so the hide event does not save again. Hiding comes before the
// panes go, so they can still react to it.
SettingsWindowController::~SettingsWindowController() {
  SettingsNotices::stopListening(noticeListener_);
  saveFrame();
  self_.reset();
  // The panes' views live in the window; the panes go first, while their views still exist.
  if (window_) window_->hide();
  panes_.clear();
}

SettingsPane& SettingsWindowController::selectedPane() const {
  // Before the first selection the index is -1 and counts as 0. With no panes at all, at() throws.
  const int index = std::max(0, tabs_->selectedIndex());
  return *panes_.at(static_cast<std::size_t>(index));
}

SettingsPane* SettingsWindowController::pane(std::string_view title) const {
  // Titles are the identity of panes; if two were equal, the first would be found, as in select().
  for (const auto& candidate : panes_)
    if (candidate->title() == title) return candidate.get();
  return nullptr;
}

void SettingsWindowController::select(std::string_view title) {
  for (std::size_t index = 0; index < panes_.size(); ++index)
    if (panes_[index]->title() == title) {
      tabs_->setSelectedIndex(static_cast<int>(index), true);
      return;
    }
}

void SettingsWindowController::reveal(SettingsControl control, std::string_view title) {
  SettingsPane* target = pane(title);
  if (!target) return;
  // Selecting comes first because it builds the pane's view, and highlight() does nothing on a
  // pane that is not built.
  select(title);
  target->highlight(control);
}

void SettingsWindowController::render() {
  // Panes not built yet are skipped, as widget() renders them when they are first shown.
  for (const auto& pane : panes_)
    if (pane->isViewLoaded()) pane->render();
}

void SettingsWindowController::selectionStep(SettingsPane& pane, bool animate) {
  window_->setWindowTitle(qtText(pane.title().empty() ? untitled : std::string_view(pane.title())));
  try {
    defaults_.set(tabKey, boost::json::value(pane.title()));
  } catch (const PlatformError&) {
    // The pane is still shown; only the next launch opens on another.
  }
  // Rendered before fitting, since the current state may show or hide rows and so change the
  // height.
  pane.render();
  fit(pane, animate);
}

void SettingsWindowController::fit(SettingsPane& pane, bool animate) {
  if (!window_) return;
  pane.widget();
  double chrome = tabs_->toolbar()->sizeHint().height();
  // isHidden() tells whether the line itself was hidden. isVisible() would also be false while the
  // window is not yet shown, and the line's height would be missed.
  if (!notice_->isHidden()) chrome += notice_->heightForWidth(SettingsForm::width);
  const auto frame = fittedFrame(rectOf(window_->geometry()), SettingsForm::width, pane.fittingHeight(), chrome);
  // Equal limits mean the size is fixed. A matching window that is not fixed yet, or whose limits
  // an animation has lifted, still goes on to setFrame.
  if (qtRect(frame) == window_->geometry() && window_->minimumSize() == window_->maximumSize()) return;
  if (setFrame) setFrame(window_.get(), frame, animate && window_->isVisible());
}

// Takes only the size from `frame`; the window's position is left alone.
void SettingsWindowController::applyFrame(QWidget* window, const SettingsRect& frame, bool animated) {
  const QRect target = qtRect(frame);
  if (!animated) {
    window->setFixedSize(target.size());
    return;
  }
  // The fixed size would block every step of the animation, so the limits are lifted here and set
  // again when it finishes.
  window->setMinimumSize(0, 0);
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  auto* animation = new QPropertyAnimation(window, "size", window);
  animation->setDuration(200);
  // With no start value set, the animation begins at the window's current size.
  animation->setEndValue(target.size());
  QObject::connect(animation, &QPropertyAnimation::finished, window,
                   [window, size = target.size()] { window->setFixedSize(size); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void SettingsWindowController::showNotice(const std::string& sentence) {
  notice_->setText(qtText(sentence));
  notice_->setToolTip(qtText(sentence));
  notice_->show();
  // Shown text adds to the height around the pane, so the window is fitted again, provided a tab
  // is already selected.
  if (!panes_.empty() && tabs_->selectedIndex() >= 0) fit(selectedPane(), window_->isVisible());
}

void SettingsWindowController::saveFrame() {
  if (!savesFrame_ || !window_) return;
  try {
    // The place of the whole window, as it is moved; the size of its content.
    const QRect frame(window_->pos(), window_->size());
    // Written in the form that parseFrame() reads back in the constructor.
    defaults_.set(frameName, boost::json::value(frameString(rectOf(frame))));
  } catch (const PlatformError&) {
    // The window stays where it is; only the next launch places it afresh.
  }
}

}  // namespace letterwise
