#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "LetterwiseKit/Help/HelpActions.hpp"
#include "LetterwiseKit/Help/SupportSheet.hpp"
#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"

namespace letterwise::HelpActions {

void copy(const std::string& text, QClipboard* clipboard) {
  if (!clipboard) return;
  clipboard->clear();
  clipboard->setText(QString::fromStdString(text));
}

void open(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

HelpLinks::LinkPromptPresenter linkPromptPresenter(QWidget* parent) {
  QPointer<QWidget> window(parent);
  return [window](const LinkPrompt& prompt, std::function<void(LinkPrompt::Choice)> completion) {
    LinkSheet::present(prompt, window.data(), std::move(completion));
  };
}

HelpLinks::SupportPresenter supportPresenter(QWidget* parent) {
  QPointer<QWidget> window(parent);
  return [window](const HelpLinks::SupportPrompt& prompt, std::function<void(HelpLinks::SupportPrompt::Choice)> done) {
    SupportSheet::present(prompt, window.data(), std::move(done));
  };
}

namespace {

void copyToClipboard(const std::string& text) { copy(text, QGuiApplication::clipboard()); }

}  // namespace

void choose(std::string_view address, const LinkPolicy& policy, QWidget* parent) {
  HelpLinks::choose(address, policy, open, copyToClipboard, linkPromptPresenter(parent));
}

void contactSupport(const LinkPolicy& policy, QWidget* parent) {
  HelpLinks::contactSupport(policy, open, copyToClipboard, supportPresenter(parent));
}

}  // namespace letterwise::HelpActions
