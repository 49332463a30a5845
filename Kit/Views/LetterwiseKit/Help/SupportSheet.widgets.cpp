/*
 * Shows a support prompt through PromptDialog and translates the dialog's result back into one of
 * the prompt's choices.
 */
#include <QDialog>

#include "LetterwiseKit/Help/PromptDialog.hpp"
#include "LetterwiseKit/Help/SupportSheet.hpp"

namespace letterwise::SupportSheet {

QDialog* present(const HelpLinks::SupportPrompt& prompt, QWidget* parent,
                 std::function<void(HelpLinks::SupportPrompt::Choice)> completion) {
  std::vector<std::string> titles;
  // Titles keep the prompt's order, because the result is matched to a button by index alone.
  for (const auto& button : prompt.buttons) titles.push_back(button.title);
  QDialog* dialog = PromptDialog::make(prompt.title, prompt.body + "\n\n" + prompt.details, titles, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The prompt is copied, since the dialog can outlast the caller's. Closing with Escape passes
  // index -1000 to choiceAt.
  QObject::connect(dialog, &QDialog::finished, dialog, [prompt, completion = std::move(completion)](int result) {
    if (completion) completion(prompt.choiceAt(PromptDialog::buttonIndex(result)));
  });
  // open() would make it window-modal even without a parent.
  if (parent)
    dialog->open();
  else
    dialog->show();
  return dialog;
}

}  // namespace letterwise::SupportSheet
