#pragma once

// The question asked before a link from a message (or a help link) is followed: the prompt's
// title and notes, the whole address in a small read-only box that can be selected and copied,
// and the prompt's buttons in the prompt's order. Window-modal on a window; without one it runs
// to its end before `present` returns. Every way out gives exactly one answer, `cancel` when no
// listed button was pressed.

#include <functional>
#include <string>
#include <vector>

#include "LetterwiseKit/Links/LinkPrompt.hpp"

class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace letterwise {

struct LinkSheet {
  using Completion = std::function<void(LinkPrompt::Choice)>;

  // A button's result code is this plus its position.
  static constexpr int firstButton = 1000;
  static constexpr int addressWidth = 420;
  static constexpr int addressHeight = 60;

  struct Sheet {
    QDialog* dialog;
    QLabel* icon;
    QLabel* title;
    QLabel* notes;
    QPlainTextEdit* address;
    std::vector<QPushButton*> buttons;  // in the prompt's order
    bool warning;                       // the link's text names another site
  };

  static void present(const LinkPrompt& prompt, QWidget* window, Completion completion);
  // The dialog, not yet shown.
  static Sheet make(const LinkPrompt& prompt, QWidget* parent = nullptr);

  // The choice of the button whose result code the dialog ended with; `cancel` for any other.
  static LinkPrompt::Choice answer(const LinkPrompt& prompt, int result);
  // The notes with a blank line between them.
  static std::string informativeText(const LinkPrompt& prompt);
};

}  // namespace letterwise
