#pragma once

// The mailbox window. It lets its owner decide where Tab and Shift-Tab go, tells it after every
// focus change and mouse press whether the focus came by keyboard, and reports its frame
// settling and its closing. It knows nothing of its owner: every hook is a callback.

#include <QMainWindow>
#include <QTimer>
#include <functional>

namespace letterwise {

class MailboxWindow : public QMainWindow {
 public:
  explicit MailboxWindow(QWidget* parent = nullptr);

  // The next (forward) or previous view after `from`; none lets Qt's own focus chain decide.
  std::function<QWidget*(bool forward, QWidget* from)> keyView;
  // Moves the focus to a view that `keyView` chose.
  std::function<void(QWidget* to, QWidget* from)> moveKeyboard;
  // After every focus change inside the window and every mouse press in it.
  std::function<void(QWidget* responder, bool byKeyboard)> focusChanged;
  // A short while after the window stopped moving or resizing.
  std::function<void()> frameSettled;
  // The window is closing (it is hidden, not deleted).
  std::function<void()> willClose;

  bool focusByKeyboard = false;
  // True around a focus change that the keyboard caused.
  bool keyboardMove = false;

  // Gives the view the focus; the change counts as made by keyboard while `keyboardMove` is
  // true. False when the view cannot take the focus.
  bool makeFirstResponder(QWidget* view);
  // Tab (forward) or Shift-Tab from a view, through `keyView`, else along Qt's chain.
  bool selectKeyView(bool forward, QWidget* from);

 protected:
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void focusMoved(QWidget* now);

  bool settingFocus_ = false;
  bool watching_ = false;
  QTimer settle_;
};

}  // namespace letterwise
