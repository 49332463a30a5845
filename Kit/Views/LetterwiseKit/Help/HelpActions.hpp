#pragma once

// The desktop's side of the Help menu: opening a guide with the desktop's handler, copying
// through the clipboard, and the dialogs.

#include <string>
#include <string_view>

#include "LetterwiseKit/Help/HelpLinks.hpp"

class QClipboard;
class QWidget;

namespace letterwise::HelpActions {

// Leaves the clipboard holding the text alone, whatever it held before.
void copy(const std::string& text, QClipboard* clipboard);
// The desktop's handler of the address (a browser for a page).
void open(const std::string& address);

// The support dialog, on the parent when there is one.
HelpLinks::SupportPresenter supportPresenter(QWidget* parent);

// The Help menu's commands with the desktop's own actions: the running program's guide page,
// or a dialog saying it is missing; the support details of this process.
void openGuide(std::string_view page, QWidget* parent);
void contactSupport(const HelpLinks::SupportFacts& facts, QWidget* parent);

}  // namespace letterwise::HelpActions
