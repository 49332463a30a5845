/*
 * Drives ParseServiceHost with encoded requests and checks what it adds around the parsing: it
 * closes the descriptors it is given, arms and disarms the watchdog, makes the engine when first
 * needed and runs requests one at a time. Most tests call handle, which returns the reply bytes;
 * the last one uses perform with a callback. The fixture counts how often an engine is made and
 * keeps a pointer to it for its counters. ProcessWatchdog is also tested alone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>
#include <limits>
#include <stdexcept>

#include "LetterwiseKit/ParseService/ParseServiceHost.hpp"
#include "ServiceRequests.hpp"
#include "Support/Descriptors.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;
using test::bytesOf;
using test::replyOf;

// An upper bound for waits that should end much sooner; it is used up only when something hangs.
constexpr auto patience = std::chrono::seconds(30);
const std::string message = "Subject: Hello\r\nFrom: a@example.com\r\n\r\nBody\r\n";

class ParseServiceHostTests : public ::testing::Test {
 protected:
  // The host gets one engine per call of makeHost: the factory moves it out, so a second request
  // for one would receive null. made_ counts those requests.
  std::unique_ptr<ParseServiceHost> makeHost(std::function<void()> fire, double parseSeconds = 0) {
    // The fixture keeps the engine until the host asks for it, so one never asked for goes too.
    unclaimed_ = std::make_unique<test::SlowEngine>(parseSeconds);
    // Taken before ownership moves to the host. From the first load on it is valid only while the
    // host lives.
    engine_ = unclaimed_.get();
    return std::make_unique<ParseServiceHost>(std::make_unique<ProcessWatchdog>(std::move(fire)),
                                              MailboxLimits::standard(), nullptr, [this] {
                                                ++made_;
                                                return std::unique_ptr<MessageParsing>(std::move(unclaimed_));
                                              });
  }
  // Opens the same file count times. The host closes these descriptors, so a test must not close
  // them itself.
  std::vector<int> files(int count = 1) { return test::openReadOnly(folder_.write("m.eml", message), count); }

  test::TempDir folder_;
  std::unique_ptr<test::SlowEngine> unclaimed_;
  test::SlowEngine* engine_ = nullptr;
  std::atomic<int> made_{0};
};

TEST_F(ParseServiceHostTests, AnUnreadableRequestFailsClosesEveryFileAndLeavesTheWatchdogAlone) {
  auto host = makeHost([] {});
  host->watchdog().arm(300);  // the host must neither arm nor disarm it
  auto sent = files(3);
  // Counted after the files are opened, so a drop of 3 means that the host closed exactly these
  // and left none of its own open.
  int before = test::openDescriptorCount();
  auto reply = replyOf(host->handle(bytesOf("not json"), sent));
  EXPECT_EQ(test::openDescriptorCount(), before - 3);
  for (int fd : sent) EXPECT_FALSE(test::isOpenDescriptor(fd));
  const auto& failed = std::get<ParseReply::Failed>(reply.value);
  EXPECT_EQ(failed.problem.kind, Kind::internalError);
  EXPECT_TRUE(failed.problem.detail.starts_with("The request could not be read: ")) << failed.problem.detail;
  EXPECT_FALSE(failed.problem.size.has_value());
  EXPECT_FALSE(failed.problem.limit.has_value());
  EXPECT_TRUE(host->watchdog().isArmed());
  EXPECT_EQ(made_, 0);
}

TEST_F(ParseServiceHostTests, EveryFileIsClosedAfterEveryKindOfRequest) {
  auto host = makeHost([] {});
  // The last request names file 7 of two and fails, so closing and disarming are checked on an
  // error path as well.
  for (const auto& request :
       {test::summaryRequest(2), test::loadRequest(5), test::previewRequest(), test::loadRequest(5, 7)}) {
    auto sent = files(2);
    int before = test::openDescriptorCount();
    host->handle(request, sent);
    EXPECT_EQ(test::openDescriptorCount(), before - 2);
    EXPECT_FALSE(host->watchdog().isArmed());
  }
}

TEST_F(ParseServiceHostTests, TheWatchdogArmsOnlyForPositiveSeconds) {
  ProcessWatchdog watchdog([] {});
  EXPECT_FALSE(watchdog.isArmed());
  watchdog.arm(5);
  EXPECT_TRUE(watchdog.isArmed());
  watchdog.disarm();
  EXPECT_FALSE(watchdog.isArmed());
  // Arming with zero, a negative number or NaN also takes back the earlier arm(5). NaN compares
  // false with everything, so a check for "seconds <= 0" would let it through.
  for (double seconds : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    watchdog.arm(5);
    watchdog.arm(seconds);
    EXPECT_FALSE(watchdog.isArmed()) << seconds;
  }
}

TEST_F(ParseServiceHostTests, AFiredWatchdogStaysArmedUntilTheNextArm) {
  std::promise<void> fired;
  auto done = fired.get_future();
  // A second set_value would throw, so the action may run just once here.
  ProcessWatchdog watchdog([&] { fired.set_value(); });
  watchdog.arm(0.01);
  ASSERT_EQ(done.wait_for(patience), std::future_status::ready);
  // Firing does not clear the armed state. A new arm replaces it, and disarm then works as usual.
  EXPECT_TRUE(watchdog.isArmed());
  watchdog.arm(300);
  watchdog.disarm();
  EXPECT_FALSE(watchdog.isArmed());
}

TEST_F(ParseServiceHostTests, AnOverrunWithAnActionThatDoesNotExitStillAnswers) {
  std::atomic<int> fires{0};
  // The parse takes 0.3 seconds and is allowed 0.02, so the action runs while handle is still
  // busy. It merely counts, and the request goes on to its normal answer and clean-up.
  auto host = makeHost([&] { ++fires; }, 0.3);
  auto sent = files();
  int before = test::openDescriptorCount();
  auto reply = replyOf(host->handle(test::loadRequest(0.02), sent));
  EXPECT_EQ(std::get<ParseReply::Loaded>(reply.value).message.message.subject, "parsed message.eml");
  EXPECT_EQ(fires, 1);
  EXPECT_FALSE(host->watchdog().isArmed());
  EXPECT_EQ(test::openDescriptorCount(), before - 1);
}

TEST_F(ParseServiceHostTests, TheEngineIsMadeByTheFirstLoadThatGetsToParsing) {
  auto host = makeHost([] {});
  host->handle(test::summaryRequest(1), files());
  host->handle(test::previewRequest(), files());
  host->handle(test::loadRequest(5, 3), files());  // no file 3: fails before the engine is needed
  // Checked before the first good load, since made_ would not tell afterwards which request had
  // caused it.
  EXPECT_EQ(made_, 0);
  host->handle(test::loadRequest(5), files());
  host->handle(test::loadRequest(5), files());
  EXPECT_EQ(made_, 1);
  // The second load used the engine made for the first.
  EXPECT_EQ(engine_->parses, 2);
}

TEST_F(ParseServiceHostTests, AnEngineThatCannotBeMadeFailsEveryLoadAndIsNotAskedAgain) {
  int attempts = 0;
  // The failure is remembered: both loads get the same problem, though the factory ran once.
  // Listing needs no engine and still works afterwards.
  ParseServiceHost host(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(), nullptr,
                        [&]() -> std::unique_ptr<MessageParsing> {
                          ++attempts;
                          throw std::runtime_error("unknown parsing engine \"bogus\"");
                        });
  for (int i = 0; i < 2; ++i) {
    auto reply = replyOf(host.handle(test::loadRequest(5), files()));
    EXPECT_EQ(std::get<ParseReply::Failed>(reply.value).problem,
              MessageProblem(Kind::internalError, "The parser could not start: unknown parsing engine \"bogus\""));
  }
  auto rows = replyOf(host.handle(test::summaryRequest(1), files()));
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(0).subject, "Hello");
  EXPECT_EQ(attempts, 1);
}

TEST_F(ParseServiceHostTests, RequestsFromSeveralCallersRunOneAfterTheOther) {
  auto host = makeHost([] {}, 0.05);
  // Sized once and not changed, so the references held by the callbacks stay good.
  std::vector<std::promise<ParseReply>> replies(4);
  for (auto& reply : replies) {
    host->perform(test::loadRequest(5), files(), [&reply](Bytes bytes) { reply.set_value(replyOf(bytes)); });
  }
  for (auto& reply : replies) {
    auto answer = reply.get_future();
    ASSERT_EQ(answer.wait_for(patience), std::future_status::ready);
    EXPECT_TRUE(std::holds_alternative<ParseReply::Loaded>(answer.get().value));
  }
  // Each parse lasts 0.05 seconds, long enough for four requests sent together to overlap if the
  // host let them.
  EXPECT_EQ(engine_->mostAtOnce, 1);
  EXPECT_EQ(engine_->parses, 4);
}

}  // namespace
}  // namespace letterwise
