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

// A message's record is written in pieces while it is walked, as the same text its JSON tree
// gives.
TEST(PreviewOutcomeTests, AMessageIsWrittenAsItsTreeWouldBe) {
  LoadedMessage loaded;
  loaded.message.subject = "Many \"parts\"";
  loaded.message.evidence = MessageEvidence{};
  for (int i = 0; i < 3; ++i)
    loaded.message.evidence->attachments.push_back(
        {"f" + std::to_string(i) + ".txt", "text/plain", 1, false, std::nullopt, Bytes{static_cast<std::uint8_t>(i)}});
  const PreviewParse parse{{PreviewOutcome::Message{loaded}}, 4096, 210.5, 1, 2, 3};
  boost::json::object outcome;
  json::putField(outcome, "message", loaded);
  boost::json::object tree;
  tree["outcome"] = std::move(outcome);
  json::putField(tree, "bytes", std::int64_t{4096});
  json::putField(tree, "engineStartupMilliseconds", 210.5);
  json::putField(tree, "footprintBefore", std::int64_t{1});
  json::putField(tree, "footprintAfter", std::int64_t{2});
  json::putField(tree, "footprintPeak", std::int64_t{3});
  EXPECT_EQ(encodePreviewParse(parse), serializeJson(tree));
}

}  // namespace
}  // namespace letterwise
