// The client with a real service behind it, in this process and as its own program: a folder
// mixing message files, an Outlook file that is damaged and an mbox file lists one row per
// message, with only the damaged file's row failed; a load that makes the service spin ends
// with the stopped problem, and the work after it is served by a new service.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "ServiceCopy.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using Kind = MessageProblem::Kind;
constexpr double patience = 60;

enum class Service { inProcess, program };

// Lives as long as the process, as a program's main queue does: the thread of a connection to
// the service program may still post to it after a test has ended.
ManualMainQueue& processMainQueue() {
  static ManualMainQueue* queue = new ManualMainQueue();
  return *queue;
}

class ParseClientServiceTests : public ::testing::TestWithParam<Service> {
 protected:
  void SetUp() override { start(std::nullopt, ParseClient::Timing::standard()); }

  // A client of a service in this process, or of the service program installed in a folder
  // of its own with a parser script when one is given.
  void start(std::optional<std::string> script, ParseClient::Timing timing) {
    client_.reset();
    std::unique_ptr<ParseTransport> transport;
    if (GetParam() == Service::inProcess) {
      auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(),
                                                     nullptr, [] { return Engines::make("native"); });
      transport = std::make_unique<InProcessParseTransport>(host);
    } else {
      auto place = test::installServiceCopy(program_, LW_PARSER_PROGRAM, std::nullopt, script);
      launcher_ = std::make_shared<ParseServiceLauncher>(place);
      std::string name(ParseServiceInterface::serviceName);
      transport = std::make_unique<XPCParseTransport>(
          main_, name, [launcher = launcher_, name] { return ServiceConnection::through(launcher, name); });
    }
    client_ = std::make_unique<ParseClient>(std::move(transport), timing, main_);
  }

  void waitUntilIdle() {
    ASSERT_TRUE(main_.runUntil([this] { return client_->isIdle(); }, patience));
  }

  test::TempDir folder_;
  test::TempDir program_;
  ManualMainQueue& main_ = processMainQueue();
  std::shared_ptr<ParseServiceLauncher> launcher_;
  std::unique_ptr<ParseClient> client_;
  ParseClient::Owner owner_ = ParseClient::newOwner();
};

TEST_P(ParseClientServiceTests, AMixedFolderListsOneRowPerMessageWithOnlyTheDamagedOneFailed) {
  folder_.write("a.eml", "From: Ann <ann@example.com>\r\nSubject: Plain\r\n\r\nHello.\r\n");
  test::MsgPart outlook;
  outlook.unicode(0x0037, "Outlook").unicode(0x0C1A, "Bo").unicode(0x0C1F, "bo@example.com");
  Bytes msg = test::buildMsg(outlook);
  folder_.write("b.msg", std::string(msg.begin(), msg.end()));
  // A compound file's signature and then nothing that holds together.
  std::string damaged("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  damaged.append(1000, '\x7f');
  folder_.write("c.msg", damaged);
  folder_.write("d.mbox",
                "From a@example.com Mon Jan  1 00:00:00 2024\nSubject: First\n\none\n"
                "From b@example.com Mon Jan  1 00:00:00 2024\nSubject: Second\n\n>From the start\n");

  BuiltSource built = SourceBuilder::build(folder_.path(), false, MailboxLimits::standard());
  ASSERT_FALSE(built.failure);
  std::vector<MessageLocation> locations;
  for (const auto& message : built.messages) locations.push_back(message.location);
  ASSERT_EQ(locations.size(), 5u);

  std::vector<MessageSummary> rows;
  client_->summarize(locations, owner_, [&rows](std::vector<MessageSummary> got) { rows = std::move(got); });
  waitUntilIdle();
  ASSERT_EQ(rows.size(), locations.size());
  std::map<std::string, std::vector<std::string>> byFile;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string name = locations[i].url.filename().string();
    byFile[name].push_back(rows[i].failure ? "!" + std::string(toString(rows[i].failure->kind)) : rows[i].subject);
  }
  EXPECT_EQ(byFile["a.eml"], std::vector<std::string>{"Plain"});
  EXPECT_EQ(byFile["b.msg"], std::vector<std::string>{"Outlook"});
  EXPECT_EQ(byFile["c.msg"], std::vector<std::string>{"!damaged"});
  EXPECT_EQ(byFile["d.mbox"], (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(client_->sent().summaries, 1);

  // A load and a preview line of the mbox's second message, through the same service.
  std::optional<ParseClient::LoadOutcome> loaded;
  std::optional<ParseClient::PreviewOutcome> preview;
  auto found = std::find_if(locations.begin(), locations.end(), [](const MessageLocation& location) {
    return location.kind == MessageLocation::Case::mbox && location.start > 0;
  });
  ASSERT_NE(found, locations.end());
  MessageLocation second = *found;
  client_->previews({{1, second}}, owner_,
                    [&preview](std::int64_t, ParseClient::PreviewOutcome outcome) { preview.emplace(outcome); });
  client_->load(second, std::nullopt, owner_,
                [&loaded](ParseClient::LoadOutcome outcome) { loaded.emplace(std::move(outcome)); });
  waitUntilIdle();
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(std::holds_alternative<ParseClient::LoadOutcome::Loaded>(loaded->value));
  EXPECT_EQ(std::get<ParseClient::LoadOutcome::Loaded>(loaded->value).message.message.subject, "Second");
  EXPECT_EQ(preview, ParseClient::PreviewOutcome::text("From the start"));
}

TEST_P(ParseClientServiceTests, ALoadThatOverrunsItsWatchdogStopsAndTheWorkAfterItIsServed) {
  if (GetParam() == Service::inProcess) GTEST_SKIP() << "a host in this process never stops";
  // One second of watchdog for every load, and a grace long enough that the service's own
  // watchdog always answers first.
  start("globalThis.__letterwiseParse = function () { for (;;) {} };", ParseClient::Timing{10, 1, 0, 1, 25, 2});
  auto message = MessageLocation::file(folder_.write("a.eml", "Subject: Spin\r\n\r\nx\r\n"));
  std::optional<ParseClient::LoadOutcome> loaded;
  std::vector<MessageSummary> rows;
  client_->load(message, std::nullopt, owner_,
                [&loaded](ParseClient::LoadOutcome outcome) { loaded.emplace(std::move(outcome)); });
  client_->summarize({message}, owner_, [&rows](std::vector<MessageSummary> got) { rows = std::move(got); });
  waitUntilIdle();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded,
            ParseClient::LoadOutcome::failed(MessageProblem(
                Kind::stopped,
                "The parse service stopped within its 1 s watchdog: the watchdog fired, or the parser crashed.")));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].subject, "Spin");
  EXPECT_EQ(launcher_->launches(), 2);
}

INSTANTIATE_TEST_SUITE_P(Services, ParseClientServiceTests, ::testing::Values(Service::inProcess, Service::program),
                         [](const auto& info) { return info.param == Service::inProcess ? "InProcess" : "Program"; });

}  // namespace
}  // namespace letterwise
