#pragma once

// The contact-support dialog: the prompt's title, its body and details with its buttons in order,
// window-modal on a parent, application-modal without.

#include <functional>

#include "LetterwiseKit/Help/HelpLinks.hpp"

class QDialog;
class QWidget;

namespace letterwise::SupportSheet {

// Shows the dialog and calls the completion once with the choice of the button pressed, or
// cancel when it closes any other way; returns the dialog, which is deleted once closed.
QDialog* present(const HelpLinks::SupportPrompt& prompt, QWidget* parent,
                 std::function<void(HelpLinks::SupportPrompt::Choice)> completion);

}  // namespace letterwise::SupportSheet
