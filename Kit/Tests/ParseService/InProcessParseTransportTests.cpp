/*
 * Sends requests through the in-process transport to a real host and waits on a future for the
 * answer that arrives by callback. One test follows the file descriptors from the caller to the
 * host and checks that none is left open; the other checks that answers come back in the order of
 * the sends.
 */
#include <gtest/gtest.h>

#include <future>

#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "ServiceRequests.hpp"
#include "Support/Descriptors.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

// Bounds each wait, so an answer that never comes fails the test and does not hang it.
constexpr auto patience = std::chrono::seconds(30);

TEST(InProcessParseTransportTests, ClosesTheCallersFilesAtOnceAndHandsTheHostDuplicatesInOrder) {
  test::TempDir folder;
  auto first = test::openReadOnly(folder.write("a.eml", "Subject: First\r\n\r\nx\r\n"));
  auto second = test::openReadOnly(folder.write("b.eml", "Subject: Second\r\n\r\ny\r\n"));
  std::vector<int> sent{first[0], second[0]};

  auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(), nullptr,
                                                 [] { return std::make_unique<test::SlowEngine>(); });
  InProcessParseTransport transport(host);
  // Taken with both files open and the host already made, so a clean run ends exactly two lower:
  // 12 before would be 10 after.
  int before = test::openDescriptorCount();
  std::promise<ParseTransport::Result> answer;
  auto result = answer.get_future();
  // Zero seconds: the transport keeps no time-out of its own.
  transport.send(test::summaryRequest(2), sent, 0, [&](ParseTransport::Result r) { answer.set_value(std::move(r)); });
  // Checked before waiting for the answer, because the files must be closed by the time send
  // returns.
  EXPECT_FALSE(test::isOpenDescriptor(sent[0]));
  EXPECT_FALSE(test::isOpenDescriptor(sent[1]));
  ASSERT_EQ(result.wait_for(patience), std::future_status::ready);
  auto reply = test::replyOf(std::get<Bytes>(result.get()));
  const auto& rows = std::get<ParseReply::Summaries>(reply.value).summaries;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].subject, "First");
  EXPECT_EQ(rows[1].subject, "Second");
  EXPECT_EQ(test::openDescriptorCount(), before - 2);  // the duplicates are closed too
}

TEST(InProcessParseTransportTests, AnswersSendsInTheirOrderAndNeverFails) {
  auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(), nullptr,
                                                 [] { return std::make_unique<test::SlowEngine>(); });
  InProcessParseTransport transport(host);
  std::mutex mutex;
  std::vector<int> order;
  std::promise<void> done;
  auto finished = done.get_future();
  for (int i = 0; i < 3; ++i) {
    // A request the host cannot read is still an answer, not a transport failure.
    transport.send(test::bytesOf("{"), {}, 1, [&, i](ParseTransport::Result result) {
      EXPECT_TRUE(std::holds_alternative<Bytes>(result));
      // Callbacks may run on another thread, so the lock guards the list. The third one fulfils
      // the promise, and waiting on its future makes the unlocked read below see all three
      // entries.
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (order.size() == 3) done.set_value();
    });
  }
  ASSERT_EQ(finished.wait_for(patience), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace letterwise
