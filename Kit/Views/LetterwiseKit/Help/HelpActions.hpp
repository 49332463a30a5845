#pragma once

// The desktop's side of the help links: opening an address with the desktop's handler,
// copying through the clipboard, and the dialogs that ask first.

#include <string>
#include <string_view>

#include "LetterwiseKit/Help/HelpLinks.hpp"

class QClipboard;
class QWidget;

namespace letterwise::HelpActions {

// Leaves the clipboard holding the text alone, whatever it held before.
void copy(const std::string& text, QClipboard* clipboard);
// The desktop's handler of the address (a browser, the mail program).
void open(const std::string& address);

// The link prompt and the support dialog, on the parent when there is one.
HelpLinks::LinkPromptPresenter linkPromptPresenter(QWidget* parent);
HelpLinks::SupportPresenter supportPresenter(QWidget* parent);

// The Help menu's commands with the desktop's own actions.
void choose(std::string_view address, const LinkPolicy& policy, QWidget* parent);
void contactSupport(const LinkPolicy& policy, QWidget* parent);

}  // namespace letterwise::HelpActions
