/*
 * Maps a finished dialog's result code back to a choice of the prompt, and joins the prompt's
 * notes into one text.
 */
#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"

namespace letterwise {

LinkPrompt::Choice LinkSheet::answer(const LinkPrompt& prompt, int result) {
  // With two buttons, 1001 gives index 1, while Qt's reject code 0 gives -1000 and so cancel.
  const long index = static_cast<long>(result) - firstButton;
  if (index < 0 || index >= static_cast<long>(prompt.buttons.size())) return LinkPrompt::Choice::cancel;
  return prompt.buttons[static_cast<std::size_t>(index)].choice;
}

std::string LinkSheet::informativeText(const LinkPrompt& prompt) {
  std::string text;
  for (const std::string& note : prompt.notes) {
    if (!text.empty()) text += "\n\n";
    text += note;
  }
  return text;
}

}  // namespace letterwise
