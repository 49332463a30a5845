#include "LetterwiseKit/ParseService/ParseClient.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "Support/Descriptors.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;
constexpr std::int64_t mebibyte = 1 << 20;

// Keeps every request it is sent; a test answers them, in any order, from any thread.
class ScriptedTransport : public ParseTransport {
 public:
  struct Exchange {
    ParseEnvelope envelope;
    std::vector<int> files;
    double timeout = 0;
    ParseTransport::Completion completion;
  };

  ~ScriptedTransport() override {
    for (auto& exchange : exchanges)
      for (int fd : exchange.files) ::close(fd);
  }

  void send(Bytes request, std::vector<int> files, double timeout, Completion completion) override {
    std::string text(request.begin(), request.end());
    exchanges.push_back(Exchange{decodeParseEnvelope(text), std::move(files), timeout, std::move(completion)});
  }

  std::vector<Exchange> exchanges;
};

std::string kindOf(const ParseRequest& request) {
  if (std::holds_alternative<ParseRequest::Summarize>(request.value)) return "summarize";
  if (std::holds_alternative<ParseRequest::Load>(request.value)) return "load";
  return "preview";
}

MessageSummary row(std::string subject) {
  MessageSummary summary;
  summary.subject = std::move(subject);
  return summary;
}

Bytes bytesOf(const ParseReply& reply) {
  std::string text = encodeParseReply(reply);
  return Bytes(text.begin(), text.end());
}

TransportFailure stopped() { return TransportFailure::stopped(); }
TransportFailure timedOut() { return TransportFailure::timedOut(); }

class ParseClientTests : public ::testing::Test {
 protected:
  ParseClientTests() {
    auto transport = std::make_unique<ScriptedTransport>();
    transport_ = transport.get();
    client_ = std::make_unique<ParseClient>(std::move(transport), ParseClient::Timing::standard(), main_);
  }

  MessageLocation file(const std::string& name, std::string_view contents = "Subject: x\r\n\r\nbody\r\n") {
    return MessageLocation::file(folder_.write(name, contents));
  }
  MessageLocation gone(const std::string& name) { return MessageLocation::file(folder_.path() / name); }
  MessageLocation mbox(std::int64_t start, std::int64_t end) {
    if (!std::filesystem::exists(folder_.path() / "box.mbox")) folder_.write("box.mbox", "From x\n\n");
    return MessageLocation::mbox(folder_.path() / "box.mbox", start, end);
  }

  ScriptedTransport::Exchange& exchange(std::size_t index) { return transport_->exchanges.at(index); }
  std::size_t sentCount() const { return transport_->exchanges.size(); }

  // Answers a request and lets the main queue run its handler.
  void answer(std::size_t index, ParseTransport::Result result) {
    exchange(index).completion(std::move(result));
    main_.runPending();
  }
  void reply(std::size_t index, const ParseReply& parseReply) { answer(index, bytesOf(parseReply)); }

  // Puts a summary batch in flight that nobody else waits on.
  void occupy() {
    client_->summarize({file("busy.eml")}, other_, [](std::vector<MessageSummary>) {});
  }

  test::TempDir folder_;
  ManualMainQueue main_;
  ScriptedTransport* transport_ = nullptr;
  std::unique_ptr<ParseClient> client_;
  ParseClient::Owner owner_ = ParseClient::newOwner();
  ParseClient::Owner other_ = ParseClient::newOwner();
};

TEST_F(ParseClientTests, TimingStandardAndWatchdogSecondsOfEachRequest) {
  EXPECT_EQ(ParseClient::Timing::standard(), (ParseClient::Timing{10, 20, 1, 300, 5, 2}));
  EXPECT_EQ(client_->timing(), ParseClient::Timing::standard());

  // A 64 MiB file without its bytes on disk, so that its size comes from the file system.
  auto large = folder_.write("large.eml", "Subject: x\r\n\r\n");
  ASSERT_EQ(::truncate(large.c_str(), 64 * mebibyte), 0);
  struct Case {
    MessageLocation location;
    double watchdog;
  };
  std::vector<Case> cases{
      {MessageLocation::file(large), 84},
      {mbox(0, 64 * mebibyte), 84},
      {mbox(0, 3 * mebibyte / 2), 21.5},
      {mbox(0, 350 * mebibyte), 300},
      {mbox(0, 280 * mebibyte), 300},
      // A folder opens but has no byte count.
      {MessageLocation::file(folder_.folder("inner")), 20},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    client_->load(cases[i].location, std::nullopt, owner_, [](ParseClient::LoadOutcome) {});
    ASSERT_EQ(sentCount(), i + 1);
    EXPECT_EQ(exchange(i).envelope.watchdogSeconds, cases[i].watchdog) << i;
    EXPECT_EQ(exchange(i).timeout, cases[i].watchdog + 5) << i;
    reply(i, ParseReply::failed(MessageProblem(Kind::damaged, "no")));
  }

  client_->summarize({file("a.eml"), file("b.eml"), file("c.eml")}, owner_, [](std::vector<MessageSummary>) {});
  EXPECT_EQ(exchange(cases.size()).envelope.watchdogSeconds, 10);
  EXPECT_EQ(exchange(cases.size()).timeout, 15);
  reply(cases.size(), ParseReply::summaries({row("a"), row("b"), row("c")}));

  client_->previews({{7, file("p.eml")}}, owner_, [](std::int64_t, ParseClient::PreviewOutcome) {});
  EXPECT_EQ(exchange(cases.size() + 1).envelope.watchdogSeconds, 2);
  EXPECT_EQ(exchange(cases.size() + 1).timeout, 7);
}

TEST_F(ParseClientTests, TransportFailuresAreExplainedWithTheWatchdogSeconds) {
  struct Case {
    TransportFailure failure;
    double seconds;
    Kind kind;
    std::string detail;
  };
  std::vector<Case> cases{
      {stopped(), 84, Kind::stopped,
       "The parse service stopped within its 84 s watchdog: the watchdog fired, or the parser crashed."},
      {stopped(), 21.5, Kind::stopped,
       "The parse service stopped within its 22 s watchdog: the watchdog fired, or the parser crashed."},
      {timedOut(), 9.5, Kind::stopped, "The parse service did not answer within 10 s and was disconnected."},
      {timedOut(), 2.4, Kind::stopped, "The parse service did not answer within 2 s and was disconnected."},
      {TransportFailure::unavailable("no such program"), 10, Kind::internalError,
       "The parse service could not be used: no such program"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseClient::explain(c.failure, c.seconds), MessageProblem(c.kind, c.detail)) << c.detail;
  }
}

TEST_F(ParseClientTests, LoadsGoBeforeBatchesAndBatchesBeforePreviewLines) {
  occupy();
  client_->previews({{1, file("p.eml")}}, owner_, [](std::int64_t, ParseClient::PreviewOutcome) {});
  client_->summarize({file("s.eml")}, owner_, [](std::vector<MessageSummary>) {});
  client_->load(file("l.eml"), std::nullopt, owner_, [](ParseClient::LoadOutcome) {});
  ASSERT_EQ(sentCount(), 1u);
  EXPECT_FALSE(client_->isIdle());

  reply(0, ParseReply::summaries({row("busy")}));
  ASSERT_EQ(sentCount(), 2u);
  EXPECT_EQ(kindOf(exchange(1).envelope.request), "load");
  reply(1, ParseReply::failed(MessageProblem(Kind::damaged, "x")));
  EXPECT_EQ(kindOf(exchange(2).envelope.request), "summarize");
  reply(2, ParseReply::summaries({row("s")}));
  EXPECT_EQ(kindOf(exchange(3).envelope.request), "preview");
  reply(3, ParseReply::previewed("line"));
  EXPECT_TRUE(client_->isIdle());
  EXPECT_EQ(client_->sent(), (ParseClient::Sent{2, 1, 1}));
}

TEST_F(ParseClientTests, IsIdleIsFalseWhileARequestIsInFlight) {
  EXPECT_TRUE(client_->isIdle());
  occupy();
  EXPECT_FALSE(client_->isIdle());
  reply(0, ParseReply::summaries({row("busy")}));
  EXPECT_TRUE(client_->isIdle());
}

TEST_F(ParseClientTests, EachDistinctFileOfABatchIsOpenedOnceAndNumberedByFirstUse) {
  auto box = mbox(0, 5);
  auto second = mbox(5, 9);
  auto loose = file("loose.eml");
  client_->summarize({box, loose, second}, owner_, [](std::vector<MessageSummary>) {});
  ASSERT_EQ(sentCount(), 1u);
  const auto& items = std::get<ParseRequest::Summarize>(exchange(0).envelope.request.value).items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], (SummaryItem{ByteSpan{0, 0, 5}, true}));
  EXPECT_EQ(items[1], (SummaryItem{ByteSpan{1, 0, std::nullopt}, false}));
  EXPECT_EQ(items[2], (SummaryItem{ByteSpan{0, 5, 4}, true}));

  // The descriptors are open on those very files.
  ASSERT_EQ(exchange(0).files.size(), 2u);
  auto sameFile = [](int fd, const std::filesystem::path& path) {
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev;
  };
  EXPECT_TRUE(sameFile(exchange(0).files[0], box.url));
  EXPECT_TRUE(sameFile(exchange(0).files[1], loose.url));
}

TEST_F(ParseClientTests, RowsOfABatchAreMergedInLocationOrder) {
  auto opening = gone("missing.eml");
  struct Case {
    std::string name;
    std::vector<MessageLocation> locations;
    ParseReply reply;
    std::size_t itemsSent;
    std::vector<std::string> subjects;  // "!kind: detail" for a failed row
  };
  std::string missing = "!fileGone";
  std::string tooFew = "!internalError: The parse service returned too few rows.";
  std::string wrong = "!internalError: The parse service answered the wrong question.";
  std::vector<Case> cases{
      {"second file cannot be opened",
       {file("1.eml"), opening, file("3.eml")},
       ParseReply::summaries({row("one"), row("three")}),
       2,
       {"one", missing, "three"}},
      {"too few rows", {file("1.eml"), file("2.eml")}, ParseReply::summaries({row("one")}), 2, {"one", tooFew}},
      {"extra rows ignored",
       {file("1.eml"), file("2.eml")},
       ParseReply::summaries({row("one"), row("two"), row("three")}),
       2,
       {"one", "two"}},
      {"failed reply fails every sent row",
       {file("1.eml"), opening},
       ParseReply::failed(MessageProblem(Kind::damaged, "bad")),
       1,
       {"!damaged: bad", missing}},
      {"wrong question", {file("1.eml"), file("2.eml")}, ParseReply::previewed("?"), 2, {wrong, wrong}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::optional<std::vector<MessageSummary>> got;
    client_->summarize(c.locations, owner_, [&got](std::vector<MessageSummary> rows) { got = std::move(rows); });
    ASSERT_EQ(sentCount(), i + 1) << c.name;
    EXPECT_EQ(std::get<ParseRequest::Summarize>(exchange(i).envelope.request.value).items.size(), c.itemsSent)
        << c.name;
    EXPECT_FALSE(got) << c.name;
    reply(i, c.reply);
    ASSERT_TRUE(got) << c.name;
    std::vector<std::string> subjects;
    for (const auto& summary : *got) {
      if (!summary.failure) {
        subjects.push_back(summary.subject);
      } else if (summary.failure->kind == Kind::fileGone) {
        subjects.push_back(missing);  // the detail names the temporary path
        EXPECT_NE(summary.failure->detail.find("missing.eml"), std::string::npos);
      } else {
        subjects.push_back("!" + std::string(toString(summary.failure->kind)) + ": " + summary.failure->detail);
      }
    }
    EXPECT_EQ(subjects, c.subjects) << c.name;
  }
}

TEST_F(ParseClientTests, ABatchThatSendsNothingCompletesAtOnce) {
  std::vector<std::vector<MessageLocation>> batches{{}, {gone("a.eml"), gone("b.eml")}};
  for (const auto& locations : batches) {
    std::optional<std::vector<MessageSummary>> got;
    client_->summarize(locations, owner_, [&got](std::vector<MessageSummary> rows) { got = std::move(rows); });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), locations.size());
    for (const auto& summary : *got) EXPECT_EQ(summary.failure->kind, Kind::fileGone);
  }
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_EQ(client_->sent(), ParseClient::Sent{});
  EXPECT_TRUE(client_->isIdle());
}

TEST_F(ParseClientTests, ABatchThatStopsTheServiceIsRetriedMessageByMessage) {
  occupy();
  int completions = 0;
  std::vector<MessageSummary> got;
  client_->summarize({file("1.eml"), file("2.eml"), file("3.eml")}, owner_, [&](std::vector<MessageSummary> rows) {
    ++completions;
    got = std::move(rows);
  });
  std::vector<MessageSummary> waitingRows;
  client_->summarize({file("later.eml")}, owner_, [&](std::vector<MessageSummary> rows) { waitingRows = rows; });
  reply(0, ParseReply::summaries({row("busy")}));
  ASSERT_EQ(sentCount(), 2u);

  // A load that waits while the batch fails still goes before the retries.
  client_->load(file("l.eml"), std::nullopt, owner_, [](ParseClient::LoadOutcome) {});
  answer(1, stopped());
  EXPECT_EQ(completions, 0);
  ASSERT_EQ(sentCount(), 3u);
  EXPECT_EQ(kindOf(exchange(2).envelope.request), "load");
  reply(2, ParseReply::failed(MessageProblem(Kind::damaged, "x")));

  // Three one-message batches, one after the other, ahead of the batch that was waiting.
  auto expectSingle = [this](std::size_t index) {
    ASSERT_EQ(sentCount(), index + 1);
    EXPECT_EQ(std::get<ParseRequest::Summarize>(exchange(index).envelope.request.value).items.size(), 1u);
    EXPECT_EQ(exchange(index).files.size(), 1u);
  };
  expectSingle(3);
  reply(3, ParseReply::summaries({row("one")}));
  expectSingle(4);
  answer(4, stopped());  // only its own row fails, and it is not split further
  EXPECT_EQ(completions, 0);
  expectSingle(5);
  reply(5, ParseReply::summaries({row("three")}));
  ASSERT_EQ(completions, 1);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].subject, "one");
  EXPECT_EQ(got[1].failure, MessageProblem(Kind::stopped,
                                           "The parse service stopped within its 10 s watchdog: "
                                           "the watchdog fired, or the parser crashed."));
  EXPECT_EQ(got[2].subject, "three");

  ASSERT_EQ(sentCount(), 7u);
  EXPECT_TRUE(waitingRows.empty());
  reply(6, ParseReply::summaries({row("later")}));
  EXPECT_EQ(waitingRows.size(), 1u);
  EXPECT_EQ(client_->sent().summaries, 6);
}

// The rows each request of the transport asked for.
std::vector<std::size_t> itemsPerRequest(const ScriptedTransport& transport) {
  std::vector<std::size_t> counts;
  for (const auto& exchange : transport.exchanges)
    counts.push_back(std::get<ParseRequest::Summarize>(exchange.envelope.request.value).items.size());
  return counts;
}

TEST_F(ParseClientTests, ABatchHoldsNoMoreHeaderBytesThanItsWatchdogAllows) {
  // 256 KiB a second for 10 s; a row costs 1 KiB and its header block, at most 64 KiB.
  ASSERT_EQ(client_->summaryBatchBytes(), 10 * 256 * 1024);
  std::vector<MessageLocation> heavy;
  for (int i = 0; i < 100; ++i) heavy.push_back(mbox(i * 200'000, (i + 1) * 200'000));
  std::vector<MessageSummary> got;
  int completions = 0;
  client_->summarize(heavy, owner_, [&](std::vector<MessageSummary> rows) {
    ++completions;
    got = std::move(rows);
  });
  std::vector<MessageSummary> smallRows;
  std::vector<MessageLocation> small;
  for (int i = 0; i < 250; ++i) small.push_back(file(std::to_string(i) + ".eml"));
  client_->summarize(small, owner_, [&](std::vector<MessageSummary> rows) { smallRows = std::move(rows); });
  for (std::size_t sent = 0; sent < 3; ++sent) {
    ASSERT_EQ(sentCount(), sent + 1);
    const std::size_t count = itemsPerRequest(*transport_).back();
    std::vector<MessageSummary> rows;
    for (std::size_t i = 0; i < count; ++i) rows.push_back(row(std::to_string(sent) + "." + std::to_string(i)));
    EXPECT_EQ(completions, 0);
    reply(sent, ParseReply::summaries(rows));
  }
  EXPECT_EQ(itemsPerRequest(*transport_), (std::vector<std::size_t>{39, 39, 22, 250}));
  ASSERT_EQ(completions, 1);
  ASSERT_EQ(got.size(), 100u);
  EXPECT_EQ(got[38].subject, "0.38");
  EXPECT_EQ(got[39].subject, "1.0");
  EXPECT_EQ(got[99].subject, "2.21");
  reply(3, ParseReply::summaries(std::vector<MessageSummary>(250, row("small"))));
  EXPECT_EQ(smallRows.size(), 250u);
}

TEST_F(ParseClientTests, AnOutlookFileCountsWholeAndGoesAloneWhenItFillsABatch) {
  std::string compound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  compound.resize(3 * mebibyte, 'x');
  std::string halfFull("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  halfFull.resize(mebibyte, 'x');
  // An Internet message counts its header block only, however long it is.
  std::string longMessage = "Subject: x\r\n\r\n" + std::string(3 * mebibyte, 'y');
  client_->summarize({file("big.msg", compound), file("a.eml"), file("half1.msg", halfFull),
                      file("half2.msg", halfFull), file("half3.msg", halfFull), file("long.eml", longMessage)},
                     owner_, [](std::vector<MessageSummary>) {});
  for (std::size_t sent = 0; sent < 3; ++sent) {
    ASSERT_EQ(sentCount(), sent + 1);
    reply(sent, ParseReply::summaries(std::vector<MessageSummary>(itemsPerRequest(*transport_).back(), row("x"))));
  }
  EXPECT_EQ(itemsPerRequest(*transport_), (std::vector<std::size_t>{1, 3, 2}));
  // Each request carries the files of its own rows only.
  EXPECT_EQ(exchange(0).files.size(), 1u);
  EXPECT_EQ(exchange(1).files.size(), 3u);
  EXPECT_EQ(exchange(2).files.size(), 2u);
}

TEST_F(ParseClientTests, AServiceThatCannotStartFailsEveryRowAtOnceAndIsTriedAgainLater) {
  const TransportFailure cannotStart = TransportFailure::unavailable("The parse service could not be started: no.");
  std::vector<std::vector<MessageSummary>> got;
  auto keep = [&got](std::vector<MessageSummary> rows) { got.push_back(std::move(rows)); };
  client_->summarize({file("1.eml"), file("2.eml"), file("3.eml")}, owner_, keep);
  client_->summarize({file("4.eml"), gone("5.eml")}, owner_, keep);
  std::vector<ParseClient::LoadOutcome> loaded;
  client_->load(file("l.eml"), std::nullopt, owner_,
                [&](ParseClient::LoadOutcome outcome) { loaded.push_back(std::move(outcome)); });
  std::optional<ParseClient::PreviewOutcome> previewed;
  client_->previews({{7, file("p.eml")}}, owner_,
                    [&](std::int64_t, ParseClient::PreviewOutcome outcome) { previewed = outcome; });
  answer(0, cannotStart);

  // Nothing more was sent: every waiting request failed with the start failure, at once.
  EXPECT_EQ(sentCount(), 1u);
  EXPECT_TRUE(client_->isIdle());
  const MessageProblem problem(Kind::internalError, "The parse service could not be used: " + cannotStart.text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::vector<MessageSummary>(3, MessageSummary::failed(problem)));
  // Not even opened: its gone file fails with the start failure too.
  EXPECT_EQ(got[1], std::vector<MessageSummary>(2, MessageSummary::failed(problem)));
  EXPECT_EQ(loaded, std::vector{ParseClient::LoadOutcome::failed(problem)});
  EXPECT_EQ(previewed, ParseClient::PreviewOutcome::failed());
  ASSERT_TRUE(client_->startFailure());

  // A second later the service is tried again; a reply leaves it in use.
  client_->summarize({file("6.eml")}, owner_, keep);
  EXPECT_EQ(sentCount(), 1u);
  EXPECT_EQ(got.size(), 3u);
  EXPECT_TRUE(main_.runUntil([this] { return !client_->startFailure(); }, 5));
  client_->summarize({file("7.eml")}, owner_, keep);
  ASSERT_EQ(sentCount(), 2u);
  reply(1, ParseReply::summaries({row("seven")}));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3][0].subject, "seven");
}

TEST_F(ParseClientTests, AOneMessageBatchThatTimesOutGetsOneFailedRow) {
  std::vector<MessageSummary> got;
  client_->summarize({file("1.eml")}, owner_, [&](std::vector<MessageSummary> rows) { got = std::move(rows); });
  answer(0, timedOut());
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].failure,
            MessageProblem(Kind::stopped, "The parse service did not answer within 10 s and was disconnected."));
  EXPECT_EQ(sentCount(), 1u);
  EXPECT_TRUE(client_->isIdle());
}

TEST_F(ParseClientTests, LoadOutcomes) {
  LoadedMessage loaded;
  loaded.message.subject = "hello";
  using Outcome = ParseClient::LoadOutcome;
  struct Case {
    std::string name;
    ParseTransport::Result answer;
    Outcome outcome;
  };
  std::vector<Case> cases{
      {"loaded", bytesOf(ParseReply::loaded(loaded)), Outcome::loaded(loaded)},
      {"failed", bytesOf(ParseReply::failed(MessageProblem(Kind::damaged, "bad", 3, 2))),
       Outcome::failed(MessageProblem(Kind::damaged, "bad", 3, 2))},
      {"wrong question", bytesOf(ParseReply::summaries({})),
       Outcome::failed(MessageProblem(Kind::internalError, "The parse service answered the wrong question."))},
      {"stopped", stopped(),
       Outcome::failed(MessageProblem(Kind::stopped,
                                      "The parse service stopped within its 20 s watchdog: the "
                                      "watchdog fired, or the parser crashed."))},
  };
  // Answers no honest service sends end as the problem panel that says so.
  const Outcome unreadable =
      Outcome::failed(MessageProblem(Kind::internalError, std::string(WindowCopy::unreadableAnswer)));
  const std::string sent = encodeParseReply(ParseReply::loaded(loaded));
  const auto textBytes = [](std::string text) { return Bytes(text.begin(), text.end()); };
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"unreadable answer", "{x"},
           {"empty answer", ""},
           {"no case", "{}"},
           {"two cases", R"({"failed":{"_0":{"kind":"damaged","detail":"x"}},"summaries":{"_0":[]}})"},
           {"unknown kind", R"({"failed":{"_0":{"kind":"exploded","detail":"x"}}})"},
           {"subject as a number", std::string(sent).replace(sent.find(R"("hello")"), 7, "7")},
           {"nested past any record", std::string(100000, '[') + std::string(100000, ']')},
       })
    cases.push_back({name, textBytes(text), unreadable});
  // A picture that is not PNG is left out of the message on arrival.
  LoadedMessage withJPEG = loaded;
  withJPEG.message.inlineParts = {{"a.jpg", "image/jpeg", 4, true, "a", Bytes{0xFF, 0xD8, 0xFF, 0xE0}}};
  LoadedMessage arrived = loaded;
  arrived.message.warnings = {std::string(WindowCopy::notPNGWarning)};
  cases.push_back({"a picture that is not PNG", bytesOf(ParseReply::loaded(withJPEG)), Outcome::loaded(arrived)});
  auto location = file("m.eml", "");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::optional<Outcome> got;
    client_->load(location, 99, owner_, [&got](Outcome outcome) { got = std::move(outcome); });
    ASSERT_EQ(sentCount(), i + 1);
    EXPECT_EQ(exchange(i).envelope.request,
              ParseRequest::load(LoadItem{ByteSpan{0, 0, std::nullopt}, false, "m.eml", 99}));
    exchange(i).completion(cases[i].answer);
    EXPECT_FALSE(got) << "a reply is handed to the main queue, never run on the transport's thread";
    main_.runPending();
    ASSERT_TRUE(got) << cases[i].name;
    EXPECT_EQ(*got, cases[i].outcome) << cases[i].name;
  }
  EXPECT_EQ(client_->sent().loads, static_cast<std::int64_t>(cases.size()));
}

TEST_F(ParseClientTests, ALoadWhoseFileCannotBeOpenedFailsWithoutBeingSent) {
  std::optional<ParseClient::LoadOutcome> got;
  client_->load(gone("gone.eml"), std::nullopt, owner_,
                [&got](ParseClient::LoadOutcome outcome) { got.emplace(std::move(outcome)); });
  ASSERT_TRUE(got);
  EXPECT_EQ(std::get<ParseClient::LoadOutcome::Failed>(got->value).problem.kind, Kind::fileGone);
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_EQ(client_->sent(), ParseClient::Sent{});
}

TEST_F(ParseClientTests, ASecondLoadOfAnOwnerSupersedesTheWaitingOneButNotTheOneInFlight) {
  using Outcome = ParseClient::LoadOutcome;
  std::vector<std::string> events;
  // name:0 loaded, name:2 superseded
  auto note = [&events](std::string name) {
    return [&events, name](Outcome outcome) { events.push_back(name + ":" + std::to_string(outcome.value.index())); };
  };
  client_->load(file("a.eml"), std::nullopt, owner_, note("a"));  // in flight
  client_->load(file("b.eml"), std::nullopt, owner_, note("b"));
  client_->load(file("other.eml"), std::nullopt, other_, note("other"));
  EXPECT_TRUE(events.empty());
  client_->load(file("c.eml"), std::nullopt, owner_, note("c"));
  EXPECT_EQ(events, std::vector<std::string>{"b:2"});

  LoadedMessage loaded;
  reply(0, ParseReply::loaded(loaded));
  EXPECT_EQ(events, (std::vector<std::string>{"b:2", "a:0"}));
  // The other owner's load was queued first and stays first.
  ASSERT_EQ(sentCount(), 2u);
  EXPECT_EQ(std::get<ParseRequest::Load>(exchange(1).envelope.request.value).item.filename, "other.eml");
  reply(1, ParseReply::loaded(loaded));
  EXPECT_EQ(std::get<ParseRequest::Load>(exchange(2).envelope.request.value).item.filename, "c.eml");
}

TEST_F(ParseClientTests, PreviewLinesAreReplacedPerOwner) {
  using Outcome = ParseClient::PreviewOutcome;
  std::vector<std::string> events;
  auto note = [&events](std::string call) {
    return [&events, call](std::int64_t key, Outcome outcome) {
      std::string what = "text";
      if (outcome == Outcome::cancelled()) what = "cancelled";
      if (outcome == Outcome::failed()) what = "failed";
      if (outcome == Outcome::text(std::nullopt)) what = "none";
      events.push_back(call + ":" + std::to_string(key) + ":" + what);
    };
  };
  // Each job's location starts at a distinct offset, which tells the requests apart.
  auto offsetOf = [this](std::size_t index) {
    return std::get<ParseRequest::Preview>(exchange(index).envelope.request.value).item.span.offset;
  };

  client_->previews({{1, mbox(1, 2)}, {2, mbox(2, 3)}, {3, mbox(3, 4)}}, owner_, note("first"));
  // Key 1 is in flight; 2 and 3 wait, behind another owner's job.
  client_->previews({{9, mbox(9, 10)}}, other_, note("other"));
  ASSERT_EQ(sentCount(), 1u);
  EXPECT_EQ(offsetOf(0), 1);

  // Wanted again: 1 (in flight, not queued again), 3 (kept with its first location and
  // completion), 4 (new); 2 is no longer wanted.
  client_->previews({{4, mbox(40, 41)}, {3, mbox(30, 31)}, {1, mbox(10, 11)}}, owner_, note("second"));
  EXPECT_EQ(events, std::vector<std::string>{"first:2:cancelled"});
  EXPECT_EQ(client_->previewsCancelled(), 1);

  reply(0, ParseReply::previewed("one"));
  reply(1, ParseReply::previewed(std::nullopt));
  answer(2, stopped());
  reply(3, ParseReply::previewed("three"));
  EXPECT_TRUE(client_->isIdle());
  // The other owner's job first, then this owner's in its new order: 4, then 3 at its first
  // location.
  std::vector<std::int64_t> offsets{offsetOf(0), offsetOf(1), offsetOf(2), offsetOf(3)};
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{1, 9, 40, 3}));
  EXPECT_EQ(events, (std::vector<std::string>{"first:2:cancelled", "first:1:text", "other:9:none", "second:4:failed",
                                              "first:3:text"}));
  EXPECT_EQ(client_->sent().previews, 4);
}

TEST_F(ParseClientTests, NoPreviewLinesCancelsTheOwnersWaitingOnes) {
  std::vector<std::string> events;
  auto note = [&events](std::string call) {
    return [&events, call](std::int64_t key, ParseClient::PreviewOutcome outcome) {
      events.push_back(call + ":" + std::to_string(key) + ":" + std::to_string(outcome.value.index()));
    };
  };
  occupy();
  client_->previews({{1, file("1.eml")}, {2, file("2.eml")}}, owner_, note("mine"));
  client_->previews({{1, file("x.eml")}}, other_, note("other"));
  client_->previews({}, owner_, note("none"));
  EXPECT_EQ(events, (std::vector<std::string>{"mine:1:2", "mine:2:2"}));
  EXPECT_EQ(client_->previewsCancelled(), 2);
  reply(0, ParseReply::summaries({row("busy")}));
  ASSERT_EQ(sentCount(), 2u);  // the other owner's job is still there
  reply(1, ParseReply::previewed("x"));
  EXPECT_EQ(events.back(), "other:1:0");
}

TEST_F(ParseClientTests, APreviewWhoseFileCannotBeOpenedFailsWithoutBeingSent) {
  std::vector<std::int64_t> failed;
  client_->previews({{5, gone("a.eml")}, {6, gone("b.eml")}}, owner_,
                    [&failed](std::int64_t key, ParseClient::PreviewOutcome outcome) {
                      if (outcome == ParseClient::PreviewOutcome::failed()) failed.push_back(key);
                    });
  EXPECT_EQ(failed, (std::vector<std::int64_t>{5, 6}));
  EXPECT_EQ(sentCount(), 0u);
  EXPECT_TRUE(client_->isIdle());
}

TEST_F(ParseClientTests, CancelAllLeavesTheRequestInFlightAlone) {
  std::vector<std::string> events;
  client_->load(file("a.eml"), std::nullopt, owner_, [&](ParseClient::LoadOutcome) { events.push_back("load"); });
  client_->summarize({file("b.eml")}, owner_, [&](std::vector<MessageSummary>) { events.push_back("batch"); });
  client_->previews({{1, file("c.eml")}}, owner_,
                    [&](std::int64_t, ParseClient::PreviewOutcome) { events.push_back("preview"); });
  client_->summarize({file("d.eml")}, other_, [&](std::vector<MessageSummary>) { events.push_back("other"); });
  client_->cancelAll(owner_);
  reply(0, ParseReply::loaded({}));
  reply(1, ParseReply::summaries({row("d")}));
  EXPECT_EQ(events, (std::vector<std::string>{"load", "other"}));
  EXPECT_EQ(sentCount(), 2u);
  EXPECT_TRUE(client_->isIdle());
}

TEST_F(ParseClientTests, AReplyAfterTheClientIsGoneIsDropped) {
  bool called = false;
  client_->load(file("a.eml"), std::nullopt, owner_, [&](ParseClient::LoadOutcome) { called = true; });
  client_->summarize({file("b.eml")}, owner_, [&](std::vector<MessageSummary>) { called = true; });
  auto completion = exchange(0).completion;
  client_.reset();
  completion(bytesOf(ParseReply::loaded({})));
  main_.runPending();
  EXPECT_FALSE(called);
}

TEST_F(ParseClientTests, AnEnvelopeThatCannotBeEncodedEndsAsTheServiceBeingUnusable) {
  auto timing = ParseClient::Timing::standard();
  timing.summarySeconds = std::numeric_limits<double>::quiet_NaN();
  auto transport = std::make_unique<ScriptedTransport>();
  auto* sent = transport.get();
  ParseClient client(std::move(transport), timing, main_);
  std::vector<std::vector<MessageSummary>> got;
  auto keep = [&got](std::vector<MessageSummary> rows) { got.push_back(std::move(rows)); };
  std::vector<MessageLocation> one{file("1.eml")}, two{file("2.eml"), file("3.eml")};
  int before = test::openDescriptorCount();
  client.summarize(one, owner_, keep);
  client.summarize(two, owner_, keep);
  EXPECT_EQ(test::openDescriptorCount(), before);  // every file it opened is closed again
  EXPECT_TRUE(sent->exchanges.empty());
  EXPECT_TRUE(client.isIdle());
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got[0].size(), 1u);
  EXPECT_EQ(got[0][0].failure->kind, Kind::internalError);
  EXPECT_EQ(got[0][0].failure->detail.rfind("The parse service could not be used: ", 0), 0u);
  // The batch of two is split like any batch that failed at the transport.
  EXPECT_EQ(got[1].size(), 2u);
  EXPECT_EQ(client.sent().summaries, 4);
}

}  // namespace
}  // namespace letterwise
