// A confined child that a file has taken over may ignore every signal it can and never look at
// its channels again: the processes that started it still end it. Each test holds such a child
// in a parse (or a stand-in that only sleeps), makes its starter go or give up, and looks for
// the child. The bound is patience, not a measurement.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/ParseService/ServiceConnection.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "Support/InstalledProgram.hpp"
#include "Support/Processes.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 60;

// A stand-in for the service taken over: it ignores the signals a polite parent sends, says it
// is ready (an empty frame on its control channel) and then neither answers nor ends.
constexpr std::string_view stubbornService =
    "#!/bin/sh\ntrap '' HUP INT TERM QUIT PIPE\nhead -c 8 /dev/zero >&3\nexec sleep 600\n";

bool goneWithinPatience(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(patience));
  while (!test::isGone(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return test::isGone(pid);
}

fs::path installStubbornService(const test::TempDir& programs) {
  const fs::path service = programs.write(std::string(ParseServiceLauncher::programName), stubbornService);
  fs::permissions(service, fs::perms::owner_all);
  return service;
}

// The service started for a process ends with that process, killed without a chance to stop
// it, though the service ignores every signal its parent could have sent it.
TEST(ChildLifetimeTests, AServiceEndsWithTheProcessThatStartedIt) {
  const test::TempDir programs;
  const fs::path service = installStubbornService(programs);
  const pid_t owner = ::fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    try {
      ParseServiceLauncher launcher(service);
      const FrameSocket connection = launcher.connect();
      for (;;) ::pause();
    } catch (...) {
    }
    ::_exit(1);
  }
  const pid_t started = test::awaitChild(owner, "sleep", patience);
  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  ASSERT_GT(started, 0);
  EXPECT_TRUE(goneWithinPatience(started)) << "the service outlived the process that started it";
  if (!test::isGone(started)) ::kill(started, SIGKILL);
}

// The listing's broker and the service it started both end with the listing.
TEST(ChildLifetimeTests, AListingsBrokerAndServiceEndWithTheListing) {
  const test::TempDir programs;
  const test::TempDir folder;
  folder.write("messages/one.eml", "Subject: one\r\n\r\nbody\r\n");
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {});
  installStubbornService(programs);
  const pid_t pid = test::startProgram(program.c_str(), {"list", (folder.path() / "messages").string()},
                                       folder.path() / "errors.txt");
  ASSERT_GT(pid, 0);
  const pid_t broker = test::awaitChild(pid, "letterwise", patience);
  ASSERT_GT(broker, 0);
  const pid_t started = test::awaitChild(broker, "sleep", patience);
  ::kill(pid, SIGKILL);
  test::waitForProgram(pid, patience);
  EXPECT_TRUE(goneWithinPatience(broker)) << "the broker outlived its listing";
  ASSERT_GT(started, 0);
  EXPECT_TRUE(goneWithinPatience(started)) << "the service outlived its listing";
  if (!test::isGone(started)) ::kill(started, SIGKILL);
}

// A request that had no answer in time is given up on, and the service held up in it (here in
// a parse that would go on for ten minutes, its own watchdog set as long) is killed with it.
TEST(ChildLifetimeTests, AServiceHeldUpInARequestGivenUpOnIsKilled) {
  const test::TempDir programs;
  const test::TempDir folder;
  const fs::path held =
      folder.write("held.eml", "Probe-Pause: 600\r\nProbe-Ignore-Signals\r\nSubject: held\r\n\r\nb\r\n");
  auto launcher = std::make_shared<ParseServiceLauncher>(test::installProgram(
      programs, LW_PARSER_PROGRAM, std::string(ParseServiceLauncher::programName), {}, LW_PROBE_MODULE));
  auto connection = ServiceConnection::through(launcher, "parse");
  const FileDescriptor handed(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string request =
      encodeParseEnvelope({600, ParseRequest::load({ByteSpan{0, 0, std::nullopt}, false, "held.eml", std::nullopt})});
  auto answered = std::make_shared<std::promise<void>>();
  connection->perform(
      Bytes(request.begin(), request.end()), {handed.get()}, [answered](Bytes) { answered->set_value(); },
      [answered](const PlatformErrorInfo&) { answered->set_value(); });
  const pid_t service = test::awaitChild(::getpid(), std::string(ParseServiceLauncher::programName), patience);
  ASSERT_GT(service, 0);
  // Held in the parse once the probe has set its signals aside.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(patience));
  auto parsing = [service] {
    std::ifstream status("/proc/" + std::to_string(service) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("SigIgn:\t")) return (std::stoull(line.substr(8), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
    return false;
  };
  while (!parsing() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(parsing()) << "the probe never began its parse";
  connection->giveUp();
  EXPECT_TRUE(goneWithinPatience(service)) << "the service went on with a request given up on";
  EXPECT_EQ(answered->get_future().wait_for(std::chrono::seconds(static_cast<int>(patience))),
            std::future_status::ready);
  launcher->stop();
}

}  // namespace
}  // namespace letterwise
