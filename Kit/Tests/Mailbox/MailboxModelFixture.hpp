#pragma once

// A mailbox model over the fake client and the manual pump, with the changes it reports and
// the times it went idle, and small files written for it.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "FakeParseClient.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {

inline void PrintTo(const MailboxModel::Change& change, std::ostream* out) {
  *out << toString(change.kind);
  if (change.id) *out << "(" << *change.id << ")";
}

namespace test {

class MailboxModelTest : public ::testing::Test {
 protected:
  using Change = MailboxModel::Change;

  MailboxModelTest() {
    locale::setCurrent("en_US");
    model_ = MailboxModel::make(client_, main_);
    model_->onChange = [this](const Change& change) { changes_.push_back(change); };
    model_->onIdle = [this] {
      ++idle_;
      idleAfterBatches_.push_back(answered_);
    };
  }

  ~MailboxModelTest() override {
    // Builds still running post to this queue: let them land first.
    main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30);
  }

  // An mbox of `count` messages, subjects "Message 0", "Message 1"…
  std::filesystem::path mbox(const std::string& name, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += "From a@example.com Mon Jan  1 00:00:00 2024\nSubject: Message " + std::to_string(i) + "\n\nbody\n\n";
    return folder_.write(name, text);
  }
  std::filesystem::path eml(const std::string& name) { return folder_.write(name, "Subject: hi\r\n\r\nbody\r\n"); }

  // Adds and waits until the build is adopted.
  void add(const std::vector<std::filesystem::path>& items, bool subfolders = false) {
    model_->add(items, subfolders);
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  }

  static MessageSummary summary(std::string subject, std::optional<Date> date = std::nullopt,
                                std::optional<MailAddress> from = std::nullopt) {
    MessageSummary s;
    s.subject = std::move(subject);
    s.date = date;
    s.from = std::move(from);
    return s;
  }
  static MessageSummary failed(MessageProblem::Kind kind = MessageProblem::Kind::damaged) {
    return MessageSummary::failed(MessageProblem(kind, "it broke"));
  }

  // Answers the oldest batch with a plain summary per location.
  void answerBatch() {
    std::vector<MessageSummary> rows;
    for (std::size_t i = 0; i < client_.batches.front().locations.size(); ++i) rows.push_back(summary("row"));
    answerBatchWith(std::move(rows));
  }
  void answerBatchWith(std::vector<MessageSummary> rows) {
    ++answered_;
    client_.answerBatch(std::move(rows));
  }
  void answerAll() {
    while (!client_.batches.empty()) answerBatch();
  }

  // Loads the row and lets the load fail.
  void failLoad(std::int64_t id, MessageProblem::Kind kind) {
    model_->load(id, [](MailboxModel::LoadResult) {});
    client_.answerLoad(ParseClient::LoadOutcome::failed(MessageProblem(kind, "it broke")));
  }

  std::vector<Change> takeChanges() { return std::exchange(changes_, {}); }

  TempDir folder_;
  ManualMainQueue main_;
  FakeParseClient client_{main_};
  std::shared_ptr<MailboxModel> model_;
  std::vector<Change> changes_;
  int idle_ = 0;
  int answered_ = 0;
  std::vector<int> idleAfterBatches_;
};

}  // namespace test
}  // namespace letterwise
