#pragma once

// A plain alert whose buttons stay in the order given (QMessageBox reorders them by role): a
// bold title, the body, and the buttons, the first the default. A button ends the dialog with
// firstButtonResult + its index; anything else that closes it ends it with another result.

#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace letterwise::PromptDialog {

inline constexpr int firstButtonResult = 1000;

// Window-modal on the parent, application-modal without one; not yet shown.
QDialog* make(const std::string& title, const std::string& body, const std::vector<std::string>& buttons,
              QWidget* parent);

// The button index a result stands for (negative or past the buttons for none).
inline long long buttonIndex(int result) { return static_cast<long long>(result) - firstButtonResult; }

}  // namespace letterwise::PromptDialog
