/*
 * Checks what the window does with a followed link and with the shown message on its way to the
 * printer or a PDF. Hooks record each outside effect, so no browser, print dialog or save panel
 * opens. The hooks for prompts and the save panel keep the completion they are given, and the test
 * calls it later as the user's answer; in between it can change the policy or destroy the
 * controller. PDF writes do go to disk, so both a failed and a finished export are real.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "LetterwiseKit/Export/MessagePrintDocument.hpp"
#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Choice = LinkPrompt::Choice;

class MailboxWindowExportTests : public test::MailboxModelTest {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    MailboxWindowController::setFrameDefaults(UserSettings("app.letterwise.mac", folder_.path() / "settings"));
    controller_ = std::make_unique<MailboxWindowController>(model_, InspectorSections{});
    // Reads disabled_ at each call and keeps no copy, so a test can change the policy while a
    // prompt is open.
    c().linkPolicy = [this] { return LinkPolicy{disabled_}; };
    c().openURL = [this](const std::string& address) { opened_.push_back(address); };
    c().copyToPasteboard = [this](const std::string& text) { copied_.push_back(text); };
    // The prompt is left unanswered and its completion kept for the test to call. A later prompt
    // replaces that completion, so answer or copy it before following another link.
    c().presentLinkPrompt = [this](const LinkPrompt& prompt, QWidget*, LinkSheet::Completion completion) {
      prompts_.push_back(prompt);
      completion_ = std::move(completion);
    };
    // A fixed locale and date keep the exported document independent of the machine's settings and
    // clock.
    c().exportLocale = [] { return std::string("en_GB"); };
    c().exportDate = [] { return Date::fromUnixSeconds(1741176000); };
  }
  void TearDown() override {
    controller_.reset();
    MailboxWindowController::setFrameDefaults(std::nullopt);
  }
  MailboxWindowController& c() { return *controller_; }

  // An mbox of one message, listed and shown.
  void showMboxMessage() {
    // The mailbox lies in a subfolder, so the folder offered for saving can be told apart from the
    // test's own root.
    const fs::path box = mbox("Mail/Saved.mbox", 1);
    c().open({box}, false, false);
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
    // The batch is answered before the load, so the row has its summary by the time the message is
    // shown.
    answerBatchWith({summary("Quarterly numbers")});
    ASSERT_EQ(client_.loads.size(), 1u);
    LoadedMessage message;
    message.message.subject = "Quarterly numbers";
    message.message.text = "See the figures.";
    message.message.date = Date::fromUnixSeconds(1741176000);
    client_.answerLoad(ParseClient::LoadOutcome::loaded(message));
    main_.runPending();
  }
  static LinkClick click(const std::string& address, const std::string& text) {
    // The target is dereferenced unchecked, so pass only addresses that LinkTarget::make accepts.
    return LinkClick{*LinkTarget::make(address), text};
  }

  std::unique_ptr<MailboxWindowController> controller_;
  bool disabled_ = false;
  std::vector<std::string> opened_;
  std::vector<std::string> copied_;
  std::vector<LinkPrompt> prompts_;
  LinkSheet::Completion completion_;
};

TEST_F(MailboxWindowExportTests, ALinkIsAskedAboutAndThePolicyIsReadAgainWhenTheUserAnswers) {
  c().follow(click("https://example.com/a", "Example"));
  ASSERT_EQ(prompts_.size(), 1u);
  completion_(Choice::open);
  EXPECT_EQ(opened_, std::vector<std::string>{"https://example.com/a"});

  c().follow(click("https://example.com/b", "Example"));
  disabled_ = true;  // forced off while the prompt shows
  // The policy is asked again at the answer, so opening is refused and opened_ stays at 1. Copying
  // does not depend on the policy and still works.
  completion_(Choice::open);
  EXPECT_EQ(opened_.size(), 1u);
  completion_(Choice::copy);
  EXPECT_EQ(copied_, std::vector<std::string>{"https://example.com/b"});
  completion_(Choice::cancel);
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(copied_.size(), 1u);

  // The reader's links offer opening only while it is allowed.
  const auto& actions = c().preview()->linkActions();
  ASSERT_TRUE(actions);
  EXPECT_FALSE(actions->canOpen());
  disabled_ = false;
  EXPECT_TRUE(actions->canOpen());
  actions->copy(click("mailto:someone@example.com", "write"));
  EXPECT_EQ(copied_.back(), "mailto:someone@example.com");

  // A completion that outlives its window does nothing.
  c().follow(click("https://example.com/c", "Example"));
  // disabled_ is false again, so opening would be allowed. Only the loss of the controller can
  // keep opened_ at 1, and the completion has to notice that for itself.
  auto late = completion_;
  controller_.reset();
  late(Choice::open);
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(MailboxWindowExportTests, TheHostsLinksAreVettedFirstAndAFileAddressGetsNoPrompt) {
  c().showLinkPrompt("file:///etc/passwd", "passwords");
  c().showLinkPrompt("javascript:alert(1)", "x");
  EXPECT_TRUE(prompts_.empty());
  // An https address does get its prompt, and a count of exactly one shows that neither earlier
  // address left one behind.
  c().showLinkPrompt("https://letterwise.example/help", "Help");
  ASSERT_EQ(prompts_.size(), 1u);
  EXPECT_EQ(prompts_[0].address, "https://letterwise.example/help");
}

TEST_F(MailboxWindowExportTests, NothingShownMeansNothingToPrintOrExport) {
  int printed = 0;
  int saved = 0;
  c().runPrint = [&](PrintPagesView&, const MessageExport::Operation&, QWidget*) { ++printed; };
  c().presentSavePanel = [&](const MessageExport::Request&, QWidget*, auto) { ++saved; };
  EXPECT_FALSE(c().exportable());
  EXPECT_FALSE(c().validateMenuItem(MailboxWindowController::Command::printMessage));
  EXPECT_FALSE(c().validateMenuItem(MailboxWindowController::Command::exportPDF));
  // The commands are called directly as well, because a disabled menu item alone does not stop a
  // call from code.
  c().printMessage();
  c().exportPDF();
  EXPECT_EQ(printed, 0);
  EXPECT_EQ(saved, 0);
}

TEST_F(MailboxWindowExportTests, AMessageOfAnMboxExportsUnderTheMboxsNameAndFolderAndAFailedWriteNamesThePath) {
  showMboxMessage();
  const auto shown = c().exportable();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->file.filename(), "Saved.mbox");
  EXPECT_TRUE(c().validateMenuItem(MailboxWindowController::Command::exportPDF));
  const MessagePrintDocument document = c().printDocument(*shown);
  EXPECT_EQ(document.fileName, "Saved.mbox");
  EXPECT_EQ(document.options.locale, "en_GB");
  EXPECT_EQ(document.options.bodyFontSize, 11);
  EXPECT_EQ(document.options.exportDate, Date::fromUnixSeconds(1741176000));

  int pages = 0;
  // The page count is copied out while the hook runs, so the view is not needed after printing. An
  // empty savingTo marks this as printing rather than writing a file.
  c().runPrint = [&](PrintPagesView& view, const MessageExport::Operation& operation, QWidget* window) {
    pages = view.pageCount();
    EXPECT_FALSE(operation.savingTo);
    EXPECT_EQ(window, static_cast<QWidget*>(c().window()));
  };
  c().printMessage();
  EXPECT_GE(pages, 1);

  std::optional<MessageExport::Request> request;
  std::function<void(std::optional<MessageExport::Choice>)> save;
  c().presentSavePanel = [&](const MessageExport::Request& r, QWidget*, auto completion) {
    request = r;
    save = std::move(completion);
  };
  std::vector<UserMessage> failures;
  c().presentExportFailure = [&](const UserMessage& message, QWidget*) { failures.push_back(message); };
  c().exportPDF();
  ASSERT_TRUE(request);
  // The panel starts in the folder that holds the mailbox file, and the suggested name matches the
  // one the print document gives.
  EXPECT_EQ(request->directory, folder_.path() / "Mail");
  EXPECT_EQ(request->suggestedName, document.suggestedFileName());
  EXPECT_EQ(request->title, "Quarterly numbers");

  // No choice means the user cancelled, which is not a failure and must not be reported as one.
  save(std::nullopt);  // cancelled
  EXPECT_TRUE(failures.empty());
  // The parent folder does not exist, so this write has to fail.
  const fs::path nowhere = folder_.path() / "no such folder" / "out.pdf";
  save(MessageExport::Choice{nowhere, false});
  ASSERT_EQ(failures.size(), 1u);
  // The details open with the full path on a line of its own, so the user sees which file could
  // not be written.
  EXPECT_TRUE(failures[0].details.starts_with(nowhere.string() + "\n")) << failures[0].details;

  const fs::path written = folder_.path() / "out.pdf";
  save(MessageExport::Choice{written, true});
  // Still the one failure from before: a successful write reports nothing and leaves the file on
  // disk.
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_TRUE(fs::exists(written));
}

}  // namespace
}  // namespace letterwise
