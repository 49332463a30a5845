/*
 * Supplies the Qt side of the help commands: HelpLinks gets callbacks that open an address, fill
 * the clipboard or show a dialog. The callbacks hold the parent window weakly, since they may run
 * after it has closed.
 */
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "LetterwiseKit/Help/HelpActions.hpp"
#include "LetterwiseKit/Help/PromptDialog.hpp"
#include "LetterwiseKit/Help/SupportSheet.hpp"

namespace letterwise::HelpActions {

void copy(const std::string& text, QClipboard* clipboard) {
  if (!clipboard) return;
  clipboard->clear();
  clipboard->setText(QString::fromStdString(text));
}

void open(const std::string& address) {
  // Strict parsing turns a malformed address into an invalid URL instead of repairing it.
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

HelpLinks::SupportPresenter supportPresenter(QWidget* parent) {
  // Becomes null if the window is destroyed first; the sheet is then shown without a parent.
  QPointer<QWidget> window(parent);
  return [window](const HelpLinks::SupportPrompt& prompt, std::function<void(HelpLinks::SupportPrompt::Choice)> done) {
    SupportSheet::present(prompt, window.data(), std::move(done));
  };
}

void openGuide(std::string_view page, QWidget* parent) {
  QPointer<QWidget> window(parent);
  HelpLinks::openGuide(page, InstallLayout::running(), open, [window](const std::string& sentence) {
    QDialog* dialog = PromptDialog::make(std::string(HelpLinks::userGuideTitle), sentence, {"OK"}, window.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() would make the dialog window-modal, so without a window show() keeps the
    // application-wide modality set by PromptDialog::make.
    if (window)
      dialog->open();
    else
      dialog->show();
  });
}

void contactSupport(const HelpLinks::SupportFacts& facts, QWidget* parent) {
  HelpLinks::contactSupport(
      facts, [](const std::string& text) { copy(text, QGuiApplication::clipboard()); }, supportPresenter(parent));
}

}  // namespace letterwise::HelpActions
