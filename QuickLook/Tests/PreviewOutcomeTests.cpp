#include <gtest/gtest.h>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "PreviewOutcome.hpp"

namespace letterwise {
namespace {

// Each kind of outcome comes back from its JSON as it went, figures included, so that the
// window shows and logs what the process that parsed found.
TEST(PreviewOutcomeTests, EveryKindOfParseCrossesWhole) {
  LoadedMessage loaded;
  loaded.message.subject = "Quarterly";
  MailboxPreview preview;
  preview.name = "Old.mbox";
  preview.mailboxFile = "/stays/where/it/was/read";
  preview.mailboxBytes = 4096;
  MessageSummary summary;
  summary.subject = "Note 1";
  preview.rows = {{summary, 120}, {MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, "cut")), 9}};
  preview.total = 50000;
  preview.totalIsLowerBound = true;
  preview.firstProblem = MessageProblem(MessageProblem::Kind::tooLargeToPreview, "the first message", 40, 32);
  const PreviewFailure failure{MessageProblem(MessageProblem::Kind::cannotOpen, "pipe.eml"), "not a regular file"};

  const std::vector<PreviewOutcome> outcomes{
      {PreviewOutcome::Message{loaded}},
      {PreviewOutcome::Mailbox{preview, loaded, 12.5}},
      {PreviewOutcome::Mailbox{preview, failure, 0}},
      {failure},
  };
  for (const auto& outcome : outcomes) {
    PreviewParse parse{outcome, 4096, 210.5, 10u << 20, 30u << 20, 80u << 20};
    const std::string text = encodePreviewParse(parse);
    const PreviewParse back = decodePreviewParse(text);
    EXPECT_EQ(encodePreviewParse(back), text);
    EXPECT_EQ(back.bytes, 4096);
    EXPECT_EQ(back.engineStartupMilliseconds, 210.5);
    EXPECT_EQ(back.footprintPeak, 80u << 20);
    if (const auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&back.outcome.value)) {
      EXPECT_EQ(mailbox->preview.rows, preview.rows);
      EXPECT_EQ(mailbox->preview.notice(), preview.notice());
      EXPECT_EQ(mailbox->preview.footer(), preview.footer());
      EXPECT_EQ(mailbox->preview.firstProblem, preview.firstProblem);
      // Where the mailbox lay stays in the process that read it.
      EXPECT_TRUE(mailbox->preview.mailboxFile.empty());
    }
  }
  EXPECT_THROW(decodePreviewParse("{\"outcome\":{}}"), JsonError);
}

}  // namespace
}  // namespace letterwise
