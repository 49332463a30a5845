/*
 * Carries out what leaves the window: following a link, and printing or exporting the shown
 * message. A link is put to a prompt first, and the answer opens it, copies it or does nothing.
 * Both export actions begin with exportable(), turn its result into a print document, and then
 * either print at once or wait for the save panel. The panels, clipboard and clock are reached
 * through the controller's replaceable callbacks.
 */
#include "LetterwiseKit/Export/ExportPaper.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Export/MessagePrintDocument.hpp"
#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/Links/LinkTarget.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"

namespace letterwise {

namespace {

// A limit of zero or less becomes 1, so the cap always allows a page.
std::int64_t exportPageCap() { return std::max<std::int64_t>(1, MailboxLimits::standard().exportPages); }

}  // namespace

// Nothing opens without a prompt: if no presenter is set, the click has no effect. The click is
// captured by value because the answer may come after this call returns.
void MailboxWindowController::follow(const LinkClick& click) {
  const LinkPolicy policy = linkPolicy ? linkPolicy() : LinkPolicy{};
  const LinkPrompt prompt = LinkPrompt::make(click.target, click.text, policy);
  if (!presentLinkPrompt) return;
  QPointer<MailboxWindowController> self(this);
  presentLinkPrompt(prompt, window_, [self, click](LinkPrompt::Choice choice) {
    if (!self) return;
    switch (choice) {
      case LinkPrompt::Choice::open:
        // Asked again: a policy forced while the prompt was open still stops the link.
        if (self->linkPolicy && self->linkPolicy().openingDisabled) return;
        if (self->openURL) self->openURL(click.target.address());
        break;
      case LinkPrompt::Choice::copy:
        if (self->copyToPasteboard) self->copyToPasteboard(click.target.address());
        break;
      case LinkPrompt::Choice::cancel:
        break;
    }
  });
}

// Takes the same path as a click. An address that gives no link target is ignored without a
// prompt.
void MailboxWindowController::showLinkPrompt(const std::string& url, const std::string& text) {
  const auto target = LinkTarget::make(url);
  if (!target) return;
  follow(LinkClick{*target, text});
}

// Needs both a message in the preview and a valid shown row, since the file's path comes from the
// row. Otherwise it returns nothing, which also disables the menu items.
std::optional<MailboxWindowController::Exportable> MailboxWindowController::exportable() const {
  const auto& shown = preview()->shownMessage();
  if (!shown || !shownRow_ || *shownRow_ < 0 || static_cast<std::size_t>(*shownRow_) >= model_->rows().size())
    return std::nullopt;
  return Exportable{shown, model_->rows()[static_cast<std::size_t>(*shownRow_)].location.url, preview()->bodyView()};
}

MessagePrintDocument MailboxWindowController::printDocument(const Exportable& shown) const {
  MessagePrintDocument::Options options;
  options.locale = exportLocale ? exportLocale() : options.locale;
  options.timeZone = TimeZone::current();
  options.bodyFontSize = 11;
  if (exportDate) options.exportDate = exportDate();
  return MessagePrintDocument(*shown.loaded, shown.file.filename().string(), shown.body, std::move(options));
}

// With nothing exportable it returns before any panel appears.
void MailboxWindowController::exportMessage(ExportAction action) {
  const auto shown = exportable();
  if (!shown) return;
  const ExportPaper paper = ExportPaper::for_(exportLocale ? exportLocale() : std::string());
  MessagePrintDocument document = printDocument(*shown);
  if (action == ExportAction::print) {
    // The pages live on the stack, so runPrint has to be done with them when it returns. Print
    // leaves out the appendix, which the save panel offers as a choice.
    PrintPagesView pages(std::move(document), paper, false, exportPageCap());
    const MessageExport::Operation operation = MessageExport::operation(pages, paper, std::nullopt);
    if (runPrint) runPrint(pages, operation, window_);
    return;
  }
  // The panel is offered the message file's own folder: for mail/a.eml that is mail.
  MessageExport::Request request{document.suggestedFileName(), shown->file.parent_path(), document.title()};
  if (!presentSavePanel) return;
  QPointer<MailboxWindowController> self(this);
  presentSavePanel(request, window_,
                   [self, document, paper](std::optional<MessageExport::Choice> choice) {
                     // No choice means the panel was cancelled, and nothing is written.
                     if (!self || !choice) return;
                     PrintPagesView pages(document, paper, choice->includeAppendix, exportPageCap());
                     try {
                       MessageExport::writePDF(pages, paper, choice->url);
                     } catch (const std::exception& failure) {
                       if (self->presentExportFailure)
                         self->presentExportFailure(
                             ExportWords::saveFailed(choice->url.string() + "\n" + failure.what()), self->window_);
                     }
                   });
}

}  // namespace letterwise
