#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "LetterwiseKit/Mailbox/FileFingerprint.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "MailboxModelFixture.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Kind = MessageProblem::Kind;
using LoadOutcome = ParseClient::LoadOutcome;
using PreviewOutcome = ParseClient::PreviewOutcome;
using PreviewState = MailboxModel::PreviewState;

// Builds the client's answer to a load. With flags at 0 the analysis stays unset, which is
// different from an analysis that found no flags; with 2 it holds two default flags, enough for a
// count.
LoadedMessage message(std::string body, std::vector<std::string> attachments = {}, std::size_t flags = 0) {
  LoadedMessage loaded;
  loaded.message.subject = "loaded";
  loaded.message.text = std::move(body);
  loaded.message.attachmentNames = std::move(attachments);
  if (flags > 0) {
    loaded.analysis = MessageAnalysis{};
    loaded.analysis->flags.resize(flags);
  }
  return loaded;
}

// Sets a file's modification time, so a change is seen whatever the clock's grain.
void setModified(const fs::path& path, std::int64_t seconds) {
  // The first entry is the access time and the second the modification time; both get the same
  // value. A failed ASSERT here leaves this helper but not the calling test.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Adds a record of load results to the shared fixture. A load that is superseded leaves no entry,
// so the length of results_ shows how many loads were answered.
class MailboxModelLoadingTests : public test::MailboxModelTest {
 protected:
  // Loads and records what the completion got.
  void load(std::int64_t id) {
    // The id is captured because the result does not carry it, and the tests must tell which of
    // two loads answered.
    model_->load(id, [this, id](MailboxModel::LoadResult result) { results_.emplace_back(id, std::move(result)); });
  }
  // Loads a row whose load the client then answers with a message.
  void loadAnswered(std::int64_t id, std::string body = "body") {
    // For a row whose load reaches the client. A row answered from its kept message or its own
    // failure leaves no load waiting for the next line to answer.
    load(id);
    client_.answerLoad(LoadOutcome::loaded(message(std::move(body))));
  }

  // Row id and result, in the order the completions ran.
  std::vector<std::pair<std::int64_t, MailboxModel::LoadResult>> results_;
};

TEST_F(MailboxModelLoadingTests, AFailedRowAnswersWithoutTheClientAndTwoQuickLoadsAnswerOnlyTheSecond) {
  add({mbox("a.mbox", 3)});
  // Row 0 fails in the listing itself, so its load can be answered from the row, inside the call.
  answerBatchWith({failed(Kind::tooLargeToList), summary("x"), summary("y")});
  load(0);
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_EQ(std::get<MessageProblem>(results_[0].second).kind, Kind::tooLargeToList);
  EXPECT_EQ(client_.loadsAsked, 0);

  load(1);
  load(2);  // the first still waits: superseded, it never answers
  // One load waits although two were asked: the second took the place of the first.
  ASSERT_EQ(client_.loads.size(), 1u);
  client_.answerLoad(LoadOutcome::loaded(message("second")));
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[1].first, 2);
  EXPECT_EQ(std::get<MailboxModel::Message>(results_[1].second)->message.text, "second");

  // A failed load is kept on the row and answers the next load itself, until a retry.
  load(1);
  // Drops the reports so far, so the comparison below holds just those of the failed answer.
  takeChanges();
  client_.answerLoad(LoadOutcome::failed(MessageProblem(Kind::damaged, "bad")));
  EXPECT_EQ(takeChanges(), (std::vector<test::MailboxModelTest::Change>{Change::row(1), Change::notices()}));
  EXPECT_EQ(model_->rows()[1].failure()->kind, Kind::damaged);
  load(1);
  // Rows 1 and 2, then row 1 again, make three requests. The load just above adds none, as the
  // failure on the row answers it; after the retry the next one makes four.
  EXPECT_EQ(client_.loadsAsked, 3);
  EXPECT_EQ(std::get<MessageProblem>(results_.back().second).detail, "bad");
  model_->retry(1);
  load(1);
  EXPECT_EQ(client_.loadsAsked, 4);
}

TEST_F(MailboxModelLoadingTests, ALoadTeachesTheRowItsFlagsAttachmentsPreviewAndBody) {
  add({mbox("a.mbox", 1)});
  answerBatch();
  load(0);
  takeChanges();
  // The line break in the body becomes a space in the row's preview, while the cached message
  // keeps the text as it came. One row report covers the flags, attachments and preview together.
  client_.answerLoad(LoadOutcome::loaded(message("Hello\nthere", {"a.pdf"}, 2)));
  const auto& row = model_->rows()[0];
  EXPECT_EQ(row.flagCount, 2);
  EXPECT_EQ(row.parsedHasAttachments, true);
  EXPECT_TRUE(row.hasAttachments());
  EXPECT_EQ(row.preview, "Hello there");
  EXPECT_TRUE(model_->isBodySearchable(0));
  EXPECT_EQ(takeChanges(), std::vector<test::MailboxModelTest::Change>{Change::row(0)});
  EXPECT_EQ(model_->cached(0)->message.text, "Hello\nthere");
}

TEST_F(MailboxModelLoadingTests, AKeptMessageIsReusedOnlyWhileItsFileIsUnchanged) {
  auto box = mbox("a.mbox", 2);
  add({box});
  answerAll();
  // Fixes the time before the load, so the fingerprint taken with the message has a known value to
  // differ from.
  setModified(box, 1'000'000);
  loadAnswered(0);
  load(0);  // unchanged: answered at once
  EXPECT_EQ(client_.loadsAsked, 1);
  EXPECT_EQ(results_.size(), 2u);

  // One second later with the size unchanged: the time alone makes the kept message stale.
  setModified(box, 1'000'001);  // touched
  load(0);
  EXPECT_EQ(client_.loadsAsked, 2);
  EXPECT_EQ(model_->cached(0), nullptr);  // the stale copy is forgotten
  client_.answerLoad(LoadOutcome::loaded(message("again")));

  auto size = fs::file_size(box);
  // Resizing also changes the modification time, so it is set back to 1'000'001 below. The size,
  // one byte less, is then the difference that counts.
  fs::resize_file(box, size - 1);  // truncated
  setModified(box, 1'000'001);
  EXPECT_EQ(model_->keptCopy(0), nullptr);
  fs::remove(box);
  // The load still completes, but without a fingerprint the message can't be compared with its
  // file later, so it is not kept.
  loadAnswered(0);
  EXPECT_EQ(model_->keptCopy(0), nullptr);  // gone: no fingerprint at load time
  EXPECT_EQ(FileFingerprint::of(box), std::nullopt);
}

TEST_F(MailboxModelLoadingTests, TheSeventeenthLoadEvictsTheLeastRecentlyShownAndEvictedBodiesStaySearchable) {
  add({mbox("a.mbox", 17)});
  answerAll();
  // Fills the sixteen places, with row 0 the oldest. Asking for row 0 again below makes row 1 the
  // oldest, so loading row 16 evicts row 1.
  for (std::int64_t id = 0; id < 16; ++id) loadAnswered(id, "body of " + std::to_string(id) + " zebra");
  EXPECT_NE(model_->keptCopy(0), nullptr);  // shown again: now the most recent
  loadAnswered(16);
  EXPECT_NE(model_->cached(0), nullptr);
  EXPECT_EQ(model_->cached(1), nullptr);
  for (std::int64_t id = 2; id <= 16; ++id) EXPECT_NE(model_->cached(id), nullptr) << id;

  model_->setScope(MailboxModel::SearchScope::body);
  // Matches across case and as one phrase: "body of 1 zebra" contains it, "body of 11 zebra" does
  // not. Row 1 is the evicted one, so its searchable text must outlive the message.
  model_->setQuery("of 1 ZEBRA");
  EXPECT_EQ(model_->visible(), std::vector<std::int64_t>{1});
  model_->setScope(MailboxModel::SearchScope::all);
  EXPECT_EQ(model_->visible(), std::vector<std::int64_t>{1});
  EXPECT_TRUE(model_->isBodySearchable(1));
}

TEST_F(MailboxModelLoadingTests, AFolderRowLoadsWithTheLimitAndAFileOpenedByItselfWithout) {
  auto lone = eml("lone.eml");
  add({lone});
  answerAll();
  folder_.write("folder/in.eml", "Subject: x\r\n\r\n");
  add({folder_.path() / "folder"});
  answerAll();
  load(0);
  ASSERT_EQ(client_.loads.size(), 1u);
  // Row 0 is the file added by itself and has no limit. Row 1 came from the folder and gets 64 *
  // 1024 * 1024 = 67,108,864 bytes.
  EXPECT_EQ(client_.loads[0].byteLimit, std::nullopt);
  EXPECT_EQ(client_.loads[0].owner, model_->owner());
  client_.answerLoad(LoadOutcome::loaded(message("x")));
  load(1);
  ASSERT_EQ(client_.loads.size(), 1u);
  EXPECT_EQ(client_.loads[0].byteLimit, 64 * 1024 * 1024);
}

TEST_F(MailboxModelLoadingTests, PreviewJobsSkipOutlookFilesAndFollowWhatTheListShows) {
  folder_.write("f/x.MSG", "not really");
  folder_.write("f/y.oft", "not really");
  folder_.write("f/z.eml", "Subject: x\r\n\r\n");
  mbox("f/box.mbox", 2);
  add({folder_.path() / "f"});
  // Three files and the two messages in the mbox. The names are checked below because the ids in
  // the rest of the test depend on this order.
  ASSERT_EQ(model_->rows().size(), 5u);
  MessageSummary withLine = summary("s");
  withLine.preview = "from the summary";
  answerBatchWith({summary("a"), summary("b"), summary("c"), withLine, summary("e")});
  std::vector<std::string> names;
  for (const auto& row : model_->rows()) names.push_back(row.location.url.filename().string());
  ASSERT_EQ(names, (std::vector<std::string>{"x.MSG", "y.oft", "z.eml", "box.mbox", "box.mbox"}));
  EXPECT_EQ(model_->rows()[3].previewState, PreviewState::done);

  // Of the six ids, 0 and 1 are Outlook files, whatever the case of the extension, 3 has its line
  // from the summary and 99 is no row. That leaves 2 and 4.
  model_->wantPreviews({0, 1, 2, 3, 4, 99});
  std::vector<std::int64_t> asked;
  for (const auto& p : client_.waitingPreviews) asked.push_back(p.job.key);
  EXPECT_EQ(asked, (std::vector<std::int64_t>{2, 4}));
  EXPECT_EQ(model_->rows()[4].previewState, PreviewState::asked);

  // Each call replaces the wanted set. Row 2 is no longer in it, so its job is withdrawn and its
  // state goes back to none, which lets it be asked again.
  model_->wantPreviews({4});  // scrolled away from 2: cancelled, asked again later
  EXPECT_EQ(model_->rows()[2].previewState, PreviewState::none);
  client_.answerPreview(4, PreviewOutcome::failed());
  EXPECT_EQ(model_->rows()[4].previewState, PreviewState::done);

  // Row 4 is wanted again but its failed preview counts as done, so row 2 is the one job waiting.
  model_->wantPreviews({2, 4});
  ASSERT_EQ(client_.waitingPreviews.size(), 1u);
  takeChanges();
  client_.answerPreview(2, PreviewOutcome::text("the line"));
  EXPECT_EQ(model_->rows()[2].preview, "the line");
  EXPECT_EQ(takeChanges(), std::vector<test::MailboxModelTest::Change>{Change::preview(2)});
}

TEST_F(MailboxModelLoadingTests, ALineArrivingForARowThatGotOneMeanwhileChangesNothing) {
  add({mbox("a.mbox", 1)});
  answerBatch();
  // The preview is asked before the load, so its answer is still due when the loaded body has
  // given the row a line.
  model_->wantPreviews({0});
  loadAnswered(0, "Loaded line");
  takeChanges();
  client_.answerPreview(0, PreviewOutcome::text("late line"));
  EXPECT_EQ(model_->rows()[0].preview, "Loaded line");
  EXPECT_TRUE(takeChanges().empty());
}

TEST_F(MailboxModelLoadingTests, SearchableTextAndPreviewSourceReadTheReducedBody) {
  ParsedMessage parsed;
  parsed.html = "<p>First <a href=\"https://example.com/x\">link</a> <img src=\"cid:a\" alt=\"pic\"></p><p>Second</p>";
  std::string searchable = MailboxModel::searchableText(parsed);
  EXPECT_NE(searchable.find("First link"), std::string::npos);
  EXPECT_NE(searchable.find("\nSecond"), std::string::npos);
  std::string source = MailboxModel::previewSource(parsed);
  EXPECT_EQ(source.find("example.com"), std::string::npos);  // link targets add nothing
  // The paragraph is followed by a space, so "Second " with its 7 characters must be the very end
  // of the source.
  EXPECT_EQ(source.rfind("Second "), source.size() - 7);

  // The source stops after the first paragraph that takes it past 3000 characters.
  ParsedMessage longer;
  // After the first paragraph the source has about 2000 characters, still under 3000, so the
  // second goes in whole and takes it to about 4000. The third is left out.
  longer.text = std::string(2000, 'a') + "\n\n" + std::string(2000, 'b') + "\n\n" + std::string(2000, 'c');
  std::string cut = MailboxModel::previewSource(longer);
  EXPECT_NE(cut.find('b'), std::string::npos);
  EXPECT_EQ(cut.find('c'), std::string::npos);
}

}  // namespace
}  // namespace letterwise
