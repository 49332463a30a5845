/*
 * Exercises the parse transport against service processes that a launcher starts from a program in
 * a temporary folder. A test sets up the launcher and then the transport, and send hands over a
 * request with open descriptors and pumps a hand-driven main queue until the answer is posted
 * there. The launcher counts launches and the fixture counts connections, which tells a reused
 * connection from a new one and a living service from its replacement. Open descriptors under the
 * folder are counted before and after a request to show that its files are closed on success,
 * stop, time-out and failure.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/ParseService/ProcessWatchdog.hpp"
#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "ServiceCopy.hpp"
#include "ServiceRequests.hpp"
#include "Support/Descriptors.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;
namespace fs = std::filesystem;

// Far longer than any answer takes; reached only when something is broken.
constexpr double patience = 60;
const std::string serviceName(ParseServiceInterface::serviceName);
// The subject Hello is what the tests look for in summaries and loaded messages, so a change here
// has to be made in their expectations too.
const std::string message = "Subject: Hello\r\nFrom: a@example.com\r\nContent-Type: text/html\r\n\r\n<p>Body</p>\r\n";

class XPCParseTransportTests : public ::testing::Test {
 protected:
  // Without an engine the service falls back to its script engine; a script or module given here
  // changes how that service parses.
  void start(const fs::path& program, std::optional<std::string> engine, std::optional<std::string> script = {},
             std::optional<fs::path> module = {}) {
    launcher_ =
        std::make_shared<ParseServiceLauncher>(test::installServiceCopy(folder_, program, engine, script, module));
    transport_ = makeTransport();
  }
  std::unique_ptr<XPCParseTransport> makeTransport() {
    // The factory runs whenever a transport needs a new connection, so connections_ counts those
    // of every transport made here. It reads launcher_ at that moment and captures this, so a
    // transport must not outlive the fixture.
    return std::make_unique<XPCParseTransport>(main_, serviceName, [this] {
      ++connections_;
      return ServiceConnection::through(launcher_, serviceName);
    });
  }
  // The descriptors go to the transport along with the request, and it closes them; a test that
  // sends them over a bare socket closes them itself.
  std::vector<int> files(int count = 1, const std::string& name = "m.eml") {
    return test::openReadOnly(folder_.write("files/" + name, message), count);
  }
  // Sends and pumps the main queue until the answer comes.
  ParseTransport::Result send(XPCParseTransport& transport, Bytes request, std::vector<int> sent, double timeout) {
    std::optional<ParseTransport::Result> result;
    // The answer is posted to the main queue instead of being stored directly, so result is
    // written only while this thread pumps the queue, whatever thread the completion runs on.
    transport.send(std::move(request), std::move(sent), timeout,
                   [this, &result](ParseTransport::Result r) { main_.async([&result, r] { result = r; }); });
    EXPECT_TRUE(main_.runUntil([&] { return result.has_value(); }, patience));
    main_.runPending();
    // If the wait ran out, the expectation above has already failed; this substitute keeps the
    // test from reading an empty optional.
    return result.value_or(TransportFailure::unavailable("no answer"));
  }
  // A transport failure is recorded as a test failure and turned into a Failed reply, so callers
  // deal with one type. A std::get for another kind of reply then throws instead of reading
  // nonsense.
  ParseReply reply(const ParseTransport::Result& result) {
    if (const auto* failure = std::get_if<TransportFailure>(&result)) {
      ADD_FAILURE() << "transport failed: " << failure->text;
      return ParseReply::failed(MessageProblem(Kind::internalError, failure->text));
    }
    return test::replyOf(std::get<Bytes>(result));
  }
  ParseReply send(Bytes request, int fileCount = 1, double timeout = patience) {
    return reply(send(*transport_, std::move(request), files(fileCount), timeout));
  }
  // Descriptors of this process on the files the tests send.
  int filesOpen() const { return test::openDescriptorsUnder(folder_.path()); }
  // The connection closes its copies of a request's files just after sending it, which can
  // be after the answer is back.
  bool filesOpenReturnTo(int before) {
    return main_.runUntil([&] { return filesOpen() == before; }, patience);
  }
  void TearDown() override {
    // The transport goes first, so that it is no longer there to see its service end.
    transport_.reset();
    // launcher_ is still null when a test stops before start, as the flood test does if it cannot
    // get enough descriptors.
    if (launcher_) {
      launcher_->stop();
      // Waiting here keeps the temporary folder from being removed under a service that still runs
      // from it.
      EXPECT_TRUE(launcher_->waitForExit(patience));
    }
  }

  // Members are destroyed in reverse order, so the folder outlasts the launcher that uses the
  // program in it, and main_ outlasts the transport that refers to it.
  test::TempDir folder_;
  ManualMainQueue main_;
  std::shared_ptr<ParseServiceLauncher> launcher_;
  std::unique_ptr<XPCParseTransport> transport_;
  int connections_ = 0;
};

TEST_F(XPCParseTransportTests, TheNativeEngineLoadsWithoutAnalysisAndEveryFileIsClosed) {
  start(LW_PARSER_PROGRAM, "native");
  // Counted before a request's files are opened, so a return to this number means that both the
  // descriptors handed over and the connection's copies are closed.
  int before = filesOpen();
  auto rows = send(test::summaryRequest(2), 2);
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(1).subject, "Hello");
  auto loaded = send(test::loadRequest(20));
  const auto& message = std::get<ParseReply::Loaded>(loaded.value).message;
  EXPECT_EQ(message.message.subject, "Hello");
  EXPECT_FALSE(message.analysis.has_value());
  main_.runPending();
  EXPECT_TRUE(filesOpenReturnTo(before)) << filesOpen() << " open, " << before << " before";
  EXPECT_EQ(transport_->armedTimeouts(), 0);
  // Two requests but one launch and one connection: the second request reused both.
  EXPECT_EQ(launcher_->launches(), 1);
  EXPECT_EQ(connections_, 1);
}

TEST_F(XPCParseTransportTests, AnUnknownEngineFailsLoadsButNotSummaries) {
  start(LW_PARSER_PROGRAM, "bogus");
  auto rows = send(test::summaryRequest(1));
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(0).subject, "Hello");
  // The load is asked for twice to show that the failure repeats word for word and does not turn
  // into another one.
  for (int i = 0; i < 2; ++i) {
    auto loaded = send(test::loadRequest(20));
    EXPECT_EQ(std::get<ParseReply::Failed>(loaded.value).problem,
              MessageProblem(Kind::internalError, "The parser could not start: unknown parsing engine \"bogus\""));
  }
}

TEST_F(XPCParseTransportTests, WithoutAnEngineNamedTheScriptEngineLoadsWithAnalysis) {
  start(LW_PARSER_PROGRAM, std::nullopt);
  auto loaded = send(test::loadRequest(60));
  const auto& message = std::get<ParseReply::Loaded>(loaded.value).message;
  EXPECT_EQ(message.message.subject, "Hello");
  // The analysis tells the script engine's answer from the native engine's, which has none.
  EXPECT_TRUE(message.analysis.has_value());
}

TEST_F(XPCParseTransportTests, AParseThatSpinsEndsTheServiceWith75AndTheNextSendStartsANewOne) {
  start(LW_PARSER_PROGRAM, std::nullopt, "globalThis.__letterwiseParse = function () { for (;;) {} };");
  int before = filesOpen();
  // The request's own limit of 1 lies far below the transport's 26, so the service's watchdog ends
  // the parse first and the answer is stopped, not timedOut.
  auto result = send(*transport_, test::loadRequest(1), files(), 1 + 25);
  EXPECT_EQ(result, ParseTransport::Result(TransportFailure::stopped()));
  EXPECT_TRUE(launcher_->waitForExit(patience));
  // The exit status shows that the watchdog ended the process, and not a crash.
  EXPECT_EQ(launcher_->lastExitStatus(), ProcessWatchdog::exitCode);
  main_.runPending();
  EXPECT_EQ(transport_->armedTimeouts(), 0);
  EXPECT_TRUE(filesOpenReturnTo(before)) << filesOpen() << " open, " << before << " before";

  // Only the load function was replaced by the endless loop, so a summary can show that the new
  // service answers.
  auto rows = send(test::summaryRequest(1));
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(0).subject, "Hello");
  EXPECT_EQ(launcher_->launches(), 2);
  EXPECT_EQ(connections_, 1);  // the connection stays; only its service was replaced
}

TEST_F(XPCParseTransportTests, ATimeOutGivesUpTheConnectionAndTheNextSendMakesANewOne) {
  start(LW_PARSER_PROGRAM, std::nullopt, "globalThis.__letterwiseParse = function () { for (;;) {} };");
  // The service is started and connected first: a time-out while it is still starting would
  // give up a request it never received, and it would have nothing to end it.
  send(test::summaryRequest(1));
  int before = filesOpen();
  // The service's own watchdog comes later than the transport's time-out.
  auto result = send(*transport_, test::loadRequest(3), files(), 0.2);
  // Here the transport's 0.2 runs out well before the request's limit of 3, the reverse of the
  // test above.
  EXPECT_EQ(result, ParseTransport::Result(TransportFailure::timedOut()));
  main_.runPending();
  EXPECT_EQ(transport_->armedTimeouts(), 0);
  EXPECT_TRUE(filesOpenReturnTo(before)) << filesOpen() << " open, " << before << " before";
  // The spinning service is still busy; once its watchdog has ended it, the next send
  // connects anew and is served by a new one.
  EXPECT_TRUE(launcher_->waitForExit(patience));
  auto rows = send(test::summaryRequest(1));
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(0).subject, "Hello");
  // The timed-out connection was given up, so a second one was made; when the service merely
  // stops, the first is kept.
  EXPECT_EQ(connections_, 2);
  EXPECT_EQ(transport_->armedTimeouts(), 0);
}

// Each connection the service took would hold a thread of its own: a flood of them is met by
// refusing those past its cap, and the service goes on answering the ones it kept and every
// new one once the flood is gone.
TEST_F(XPCParseTransportTests, AFloodOfConnectionsLeavesTheServiceAnswering) {
  constexpr int flood = 2000;
  rlimit descriptors{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
  // Each held connection takes a descriptor in this process. A lower soft limit is raised to 2256,
  // or as far as the hard limit allows: 1024 becomes 2256 under a hard limit of 4096.
  if (descriptors.rlim_cur < flood + 256) {
    descriptors.rlim_cur = std::min<rlim_t>(descriptors.rlim_max, flood + 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &descriptors), 0);
  }
  // With a hard limit of 2048 the raise above succeeds but stays short, and the test stops here
  // instead of failing midway through the flood.
  ASSERT_GE(descriptors.rlim_cur, static_cast<rlim_t>(flood + 256)) << "too few descriptors for the flood";
  start(LW_PARSER_PROGRAM, "native");
  std::vector<FrameSocket> held;
  // These sockets come straight from the launcher, past the transport, and stay open in held, so
  // all 2000 exist at once.
  for (int i = 0; i < flood; ++i) held.push_back(launcher_->connect());
  // The first connection was taken before the flood reached the cap.
  auto sent = files(1);
  held.front().send(test::summaryRequest(1), sent);
  for (int fd : sent) ::close(fd);
  auto answer = held.front().receive();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(std::get<ParseReply::Summaries>(test::replyOf(answer->payload).value).summaries.at(0).subject, "Hello");
  // Dropping the sockets ends the flood; the next request goes over the transport's own, new
  // connection.
  held.clear();
  auto rows = send(test::summaryRequest(1));
  EXPECT_EQ(std::get<ParseReply::Summaries>(rows.value).summaries.at(0).subject, "Hello");
  EXPECT_EQ(launcher_->launches(), 1);
}

TEST_F(XPCParseTransportTests, TwoTransportsSendingAtOnceAreAnsweredOneAfterTheOther) {
  // With the probe module, the text of a loaded message holds two numbers, the times at which its
  // parse began and ended.
  start(LW_PARSER_PROGRAM, std::nullopt, std::nullopt, LW_PROBE_MODULE);
  auto other = makeTransport();
  std::vector<std::optional<ParseTransport::Result>> results(2);
  int index = 0;
  for (auto* transport : {transport_.get(), other.get()}) {
    // results has its full size from the start, so this reference stays valid until the answer
    // arrives. Both requests are sent before the queue is pumped, which lets them compete for the
    // service.
    auto& slot = results[index++];
    transport->send(test::loadRequest(20, 0, "slow.eml"), files(1, "slow.eml"), patience,
                    [this, &slot](ParseTransport::Result r) { main_.async([&slot, r] { slot = r; }); });
  }
  ASSERT_TRUE(main_.runUntil([&] { return results[0] && results[1]; }, patience));
  std::vector<std::pair<long long, long long>> spans;
  for (const auto& result : results) {
    auto loaded = reply(*result);
    std::istringstream times(*std::get<ParseReply::Loaded>(loaded.value).message.message.text);
    long long began = 0, ended = 0;
    times >> began >> ended;
    spans.emplace_back(began, ended);
  }
  // Either order will do as long as the spans do not overlap: 100 to 200 and 200 to 300 pass, 100
  // to 200 and 150 to 250 fail.
  EXPECT_TRUE(spans[0].second <= spans[1].first || spans[1].second <= spans[0].first);
  EXPECT_EQ(launcher_->launches(), 1);
}

TEST_F(XPCParseTransportTests, AMissingProgramFailsAtOnceWithoutATimeOut) {
  launcher_ = std::make_shared<ParseServiceLauncher>(std::nullopt);
  transport_ = makeTransport();
  auto sent = files();
  int before = filesOpen();
  std::optional<ParseTransport::Result> result;
  // The completion stores its result directly and no queue is pumped, so the check below holds
  // only if the failure is reported before send returns.
  transport_->send(test::loadRequest(20), sent, patience, [&](ParseTransport::Result r) { result = r; });
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result,
            ParseTransport::Result(TransportFailure::unavailable("the parse service is missing from the app")));
  EXPECT_EQ(transport_->armedTimeouts(), 0);
  // The one file was opened before the count, so one fewer shows that the transport closes what it
  // was given even when there is no service to send it to.
  EXPECT_EQ(filesOpen(), before - 1);
}

TEST_F(XPCParseTransportTests, AProgramThatCannotStartIsUnavailable) {
  auto broken = folder_.write("bin/letterwise-parser", "not a program");
  // The file is made executable so that its content, and not a missing permission, is what keeps
  // it from starting.
  fs::permissions(broken, fs::perms::owner_all);
  launcher_ = std::make_shared<ParseServiceLauncher>(broken);
  transport_ = makeTransport();
  auto result = send(*transport_, test::summaryRequest(1), files(), patience);
  const auto* failure = std::get_if<TransportFailure>(&result);
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->kind, TransportFailure::Kind::unavailable);
  EXPECT_TRUE(failure->text.starts_with("The parse service could not be started: ")) << failure->text;
  main_.runPending();
  EXPECT_EQ(transport_->armedTimeouts(), 0);
}

TEST_F(XPCParseTransportTests, AProgramThatEndsAsItStartsIsUnavailableToo) {
  auto ending = folder_.write("bin/letterwise-parser", "#!/bin/sh\nexit 3\n");
  fs::permissions(ending, fs::perms::owner_all);
  launcher_ = std::make_shared<ParseServiceLauncher>(ending);
  transport_ = makeTransport();
  // The second attempt shows that a failed start does not leave the transport stuck. The 3 in the
  // text is the script's own exit status.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto result = send(*transport_, test::summaryRequest(1), files(), patience);
    const auto* failure = std::get_if<TransportFailure>(&result);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->kind, TransportFailure::Kind::unavailable);
    EXPECT_EQ(failure->text, "The parse service could not be started: it ended as it started, with status 3");
  }
  main_.runPending();
  EXPECT_EQ(transport_->armedTimeouts(), 0);
}

TEST_F(XPCParseTransportTests, TheServiceEndsWhenTheApplicationsEndCloses) {
  start(LW_PARSER_PROGRAM, "native");
  // The answer is not looked at; the request is there so that a service is running when stop is
  // called.
  send(test::summaryRequest(1));
  launcher_->stop();
  EXPECT_TRUE(launcher_->waitForExit(patience));
  // Zero sets this ending apart from the watchdog's exit code.
  EXPECT_EQ(launcher_->lastExitStatus(), 0);
}

TEST(ParseServiceLauncherTests, LooksBesideTheRunningProgramThenWhereItsInstallKeepsTheService) {
  test::TempDir dir;
  // The share/letterwise folder is what makes opt count as an install prefix and adds the second
  // candidate; the path under /nowhere has none and gets only the neighbouring program.
  dir.folder("opt/share/letterwise");
  const auto app = dir.write("opt/libexec/letterwise-app/letterwise-app", "");
  EXPECT_EQ(ParseServiceLauncher::candidates(app),
            (std::vector<fs::path>{dir.path() / "opt/libexec/letterwise-app/letterwise-parser",
                                   dir.path() / "opt/libexec/letterwise-parser/letterwise-parser"}));
  EXPECT_EQ(ParseServiceLauncher::candidates("/nowhere/letterwise-app"),
            std::vector<fs::path>{"/nowhere/letterwise-parser"});
  EXPECT_EQ(ParseServiceLauncher::forService("app.example.other"), nullptr);
}

}  // namespace
}  // namespace letterwise
