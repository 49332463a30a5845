/*
 * Turns a window's focus, mouse, geometry and close events into calls on its owner's callbacks.
 * Tab arrives in focusNextPrevChild and passes to selectKeyView, which follows the owner's choice
 * or Qt's chain. Focus changes end in focusMoved, which takes keyboardMove as the cause, so that
 * flag must be set before the focus moves and cleared afterwards.
 */
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

namespace letterwise {

namespace {

// Long enough that a drag of the window's edge writes its frame once, at the end.
constexpr int settleMilliseconds = 300;

bool isInside(const QWidget* widget, const QWidget* window) { return widget && widget->window() == window; }

}  // namespace

MailboxWindow::MailboxWindow(QWidget* parent) : QMainWindow(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(settleMilliseconds);
  connect(&settle_, &QTimer::timeout, this, [this] {
    if (frameSettled) frameSettled();
  });
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (!settingFocus_ && isInside(now, this)) focusMoved(now);
  });
}

void MailboxWindow::focusMoved(QWidget* now) {
  focusByKeyboard = keyboardMove;
  if (focusChanged) focusChanged(now, focusByKeyboard);
}

bool MailboxWindow::makeFirstResponder(QWidget* view) {
  if (!view || !isInside(view, this) || view->focusPolicy() == Qt::NoFocus || !view->isEnabled() ||
      !view->isVisibleTo(this))
    return false;
  // setFocus can emit focusChanged before it returns. The flag silences that handler, so the
  // change is reported once, by the focusMoved call below, which also covers an inactive window.
  settingFocus_ = true;
  view->setFocus(keyboardMove ? Qt::TabFocusReason : Qt::OtherFocusReason);
  settingFocus_ = false;
  // An inactive window keeps the view as the one that gets the focus when it is activated.
  if (focusWidget() != view) return false;
  focusMoved(view);
  return true;
}

bool MailboxWindow::selectKeyView(bool forward, QWidget* from) {
  QWidget* next = keyView ? keyView(forward, from) : nullptr;
  if (!next) {
    // Here the focusChanged handler does the reporting, and it reads this flag while Qt moves the
    // focus.
    keyboardMove = true;
    const bool moved = QMainWindow::focusNextPrevChild(forward);
    keyboardMove = false;
    return moved;
  }
  if (moveKeyboard) {
    moveKeyboard(next, from);
    return true;
  }
  keyboardMove = true;
  makeFirstResponder(next);
  keyboardMove = false;
  return true;
}

bool MailboxWindow::focusNextPrevChild(bool next) {
  QWidget* from = focusWidget();
  return selectKeyView(next, from);
}

bool MailboxWindow::eventFilter(QObject* watched, QEvent* event) {
  // Every press reaches the window's own surface once, before any widget sees it.
  if (watched == windowHandle() && event->type() == QEvent::MouseButtonPress) {
    // A press on the view that already has the focus causes no focus change, so it is reported
    // here.
    focusByKeyboard = false;
    if (focusChanged) focusChanged(QApplication::focusWidget(), false);
  }
  return QMainWindow::eventFilter(watched, event);
}

void MailboxWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The native window handle exists by the time the window is shown; the flag keeps later shows
  // from installing the filter again.
  if (windowHandle() && !watching_) {
    windowHandle()->installEventFilter(this);
    watching_ = true;
  }
}

void MailboxWindow::closeEvent(QCloseEvent* event) {
  settle_.stop();
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && willClose) willClose();
}

void MailboxWindow::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Each event restarts the timer: moves at 0, 100 and 200 ms give one report at about 500 ms.
  // Changes made while the window is hidden are not reported.
  if (isVisible()) settle_.start();
}

void MailboxWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isVisible()) settle_.start();
}

}  // namespace letterwise
