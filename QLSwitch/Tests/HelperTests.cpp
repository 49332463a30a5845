// The helper as its launcher runs it: a process with the data folder in its environment, its
// standard error captured, the group folder watched for arrivals.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "HelperEnvironment.hpp"
#include "LetterwiseKit/Platform/Uuid.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// The signal is a file of this name in the container. It is kept as a std::string so that it
// compares directly with the names inotify reports.
const std::string signalName(QLSwitch::resultNotification);

// A file that cannot be opened reads as an empty text, so a missing file and an empty one look
// alike here; the tests that care ask fs::exists first.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A last line without a newline still counts, and a final newline adds no empty line: "a\nb\n"
// gives two lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A test first leaves an order with putOrder() and, where needed, sets the fake tools' answers
// with setFake(). It then calls run(), which returns only after the helper has ended, and reads
// the container and stderr_. Googletest builds a new fixture for each test, so no order, result or
// fake answer carries over.
class HelperTests : public ::testing::Test {
 protected:
  void SetUp() override {
    container_ = home_.path() / "letterwise" / "groups" / std::string(QLSwitch::groupID);
    fs::create_directories(container_);
    // The folder must be open to its owner alone, whatever the umask made of it: the helper reads
    // no request from one its group can write to, as AContainerOpenToItsGroupIsNotRead shows.
    fs::permissions(container_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(home_.path() / "fake-tools");
  }

  // Runs the program with XDG_DATA_HOME set to the test's folder; returns its exit status and
  // fills stderr_. `whileRunning` is called until the program has ended.
  int run(const char* program, const std::function<void()>& whileRunning = {}) {
    const fs::path errors = home_.path() / "stderr.txt";
    const test::HelperEnvironment environment(home_.path());

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    // Returns -1 both when the program could not be started and when a signal ended it, so a test
    // expecting 0 fails in either case. After a failed start stderr_ keeps its earlier text.
    int spawned = ::posix_spawn(&pid, program, &actions, nullptr, argv, environment.get());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // With a callback the wait is a poll: waitpid with WNOHANG gives 0 while the program runs. The
    // loop itself does not sleep, so the callback should wait a little, as arrivals() does for up
    // to 20 ms.
    if (whileRunning) {
      while (::waitpid(pid, &status, WNOHANG) == 0) whileRunning();
      // One more call after the end, for what arrived between the last turn of the loop and the
      // program's exit.
      whileRunning();
    } else {
      ::waitpid(pid, &status, 0);
    }
    // The file is opened with O_TRUNC for each run, so this is the output of the latest run alone.
    stderr_ = readText(errors);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // `age` is in seconds and is subtracted from the present: 31 dates the order 31 seconds back, 0
  // dates it now. The check is an EXPECT because googletest's ASSERT macros need a function that
  // returns void.
  QLSwitchOrder putOrder(QLSwitchRequest request, double age) {
    QLSwitchOrder order{randomUuidString(), request, Date{systemNow().secondsSince1970 - age}};
    EXPECT_TRUE((QLSwitchOrderFile{container_}.put(order)));
    return order;
  }

  void setFake(const std::string& name, const std::string& value) {
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before any helper starts. No newline is added, and an earlier value is replaced.
    std::ofstream(home_.path() / "fake-tools" / name) << value;
  }

  // Names that arrived in the container by rename since the last call, in order; waits a
  // moment for the first.
  std::vector<std::string> arrivals(int watch) {
    // `watch` must be non-blocking: the loop reads until nothing is left, and on a blocking
    // descriptor that last read would hang.
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[65536];
    pollfd ready{watch, POLLIN, 0};
    ::poll(&ready, 1, 20);
    for (;;) {
      ssize_t n = ::read(watch, buffer, sizeof buffer);
      if (n <= 0) break;
      // One read can bring several events of different lengths. Each is a 16-byte header followed
      // by `len` bytes of name, padded with zero bytes: "result.json" needs 12 with its terminator
      // and takes 16, so the next event starts 32 bytes on. Building the string from a C string
      // drops the padding.
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0) names.emplace_back(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

  test::TempDir home_;
  fs::path container_;
  std::string stderr_;
};

TEST_F(HelperTests, AFreshStatusOrderIsCarriedOutWithTheResultBeforeTheSignal) {
  // This makes the fake pluginkit list the extension with "-", which the helper reports as
  // "ignored" below.
  setFake("election", "-");
  QLSwitchOrder order = putOrder(QLSwitchRequest::status, 0);
  // The watch is added after the order is put and before the helper starts. So the order's own
  // arrival is not among the names, and no rename by the helper can be missed.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, container_.c_str(), IN_MOVED_TO), 0);

  // Read the result the moment the signal arrives, as the application does.
  std::vector<std::string> names;
  std::vector<bool> resultHadWriteTime;
  auto watchArrivals = [&] {
    for (const auto& name : arrivals(watch)) {
      names.push_back(name);
      if (name != signalName) continue;
      auto seen = QLSwitchResultReader{container_}.latest();
      // True only if the result can be read at this moment and already holds its write time. A
      // signal sent before the result was complete would push false.
      resultHadWriteTime.push_back(seen && seen->timing && seen->timing->resultWriteSeconds);
    }
  };
  EXPECT_EQ(run(LW_QLSWITCH_FAKE_HELPER, watchArrivals), 0);
  // A single true also says that the signal was seen exactly once.
  EXPECT_EQ(resultHadWriteTime, std::vector<bool>{true});

  EXPECT_FALSE(fs::exists(container_ / "request.json"));
  auto result = QLSwitchResultReader{container_}.latest();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->id, order.id);
  EXPECT_TRUE(result->ok);
  EXPECT_EQ(result->message, "Read Mail's .eml preview: ignored.");
  EXPECT_FALSE(result->sandboxed);
  ASSERT_EQ(result->runs.size(), 1u);
  EXPECT_EQ(result->runs[0].tool, std::string(LW_QLSWITCH_FAKE_TOOLS_DIR) + "/pluginkit");
  ASSERT_TRUE(result->timing.has_value());
  EXPECT_TRUE(result->timing->resultWriteSeconds.has_value());

  // The signal arrived once, after the result (inotify folds the two writes' identical
  // arrivals into one when they follow each other unread).
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "result.json");
  EXPECT_EQ(names.back(), signalName);
  EXPECT_EQ(std::count(names.begin(), names.end(), signalName), 1);
  ::close(watch);
  // The signal carries no content; its arrival is the whole message.
  EXPECT_EQ(fs::file_size(container_ / signalName), 0u);

  const auto lines = linesOf(stderr_);
  // One line for the request, one for the single tool run, one for the result.
  ASSERT_EQ(lines.size(), 3u) << stderr_;
  EXPECT_EQ(lines[0].rfind("request status id " + order.id + ": pid ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" sandboxed=false launch_ms="), std::string::npos) << lines[0];
  // After "exit 0" comes one separating space and then the tool's output with its own three
  // leading spaces, which makes four before the "-".
  EXPECT_EQ(lines[1], std::string(LW_QLSWITCH_FAKE_TOOLS_DIR) +
                          "/pluginkit -m -v -i com.apple.mail.MailQuickLookExtension: exit 0    -   "
                          "com.apple.mail.MailQuickLookExtension(16.0)");
  EXPECT_EQ(lines[2], "result ok=true id " + order.id + ": Read Mail's .eml preview: ignored.");
}

TEST_F(HelperTests, AnOffOrderRunsAllFourToolsAndLeavesTheMarker) {
  // One second old is still fresh. No election is set for the fake, so the reading before the
  // change is `unset`.
  QLSwitchOrder order = putOrder(QLSwitchRequest::off, 1);
  EXPECT_EQ(run(LW_QLSWITCH_FAKE_HELPER), 0);
  auto result = QLSwitchResultReader{container_}.latest();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok) << result->message;
  EXPECT_EQ(result->before, MailPreviewElection::unset);
  EXPECT_EQ(result->after, MailPreviewElection::ignored);
  EXPECT_TRUE(result->switchedByLetterwise);
  EXPECT_EQ(fs::file_size(container_ / "mail-preview-off-by-letterwise"), 83u);
  // The order of the calls matters: the election is read, set to ignore, Quick Look is reset, and
  // the election is read again, so that the result tells what was found after the change and not
  // what was asked for.
  EXPECT_EQ(readText(home_.path() / "fake-tools" / "calls"),
            "pluginkit -m -v -i com.apple.mail.MailQuickLookExtension\n"
            "pluginkit -e ignore -i com.apple.mail.MailQuickLookExtension\n"
            "qlmanage -r\n"
            "pluginkit -m -v -i com.apple.mail.MailQuickLookExtension\n");
  // The request, the four tool runs and the result.
  EXPECT_EQ(linesOf(stderr_).size(), 6u) << stderr_;
}

TEST_F(HelperTests, WhatAToolWritesToStandardErrorIsItsOutput) {
  setFake("election", "+");
  setFake("stderr-only", "");
  putOrder(QLSwitchRequest::status, 0);
  EXPECT_EQ(run(LW_QLSWITCH_FAKE_HELPER), 0);
  auto result = QLSwitchResultReader{container_}.latest();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->runs.at(0).output, "   +   com.apple.mail.MailQuickLookExtension(16.0)");
  EXPECT_EQ(result->message, "Read Mail's .eml preview: elected.");
}

TEST_F(HelperTests, AStaleOrderIsThrownAwayWithoutResultOrSignal) {
  // The stale order is an off order, so carrying it out by mistake would leave a result, a signal
  // and a list of tool calls; each is checked to be absent.
  putOrder(QLSwitchRequest::off, 31);
  EXPECT_EQ(run(LW_QLSWITCH_FAKE_HELPER), 0);
  EXPECT_FALSE(fs::exists(container_ / "request.json"));
  EXPECT_FALSE(fs::exists(container_ / "result.json"));
  EXPECT_FALSE(fs::exists(container_ / signalName));
  EXPECT_FALSE(fs::exists(home_.path() / "fake-tools" / "calls"));
  EXPECT_EQ(stderr_, "started with no fresh request: nothing to do\n");
}

TEST_F(HelperTests, AContainerOpenToItsGroupIsNotRead) {
  putOrder(QLSwitchRequest::off, 0);
  // The order itself is fresh and whole, so only the folder's mode can be the reason it is not
  // read.
  fs::permissions(container_, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(run(LW_QLSWITCH_FAKE_HELPER), 0);
  EXPECT_EQ(stderr_, "no group container for Q4MT2KW7RB.app.letterwise.qlswitch: no request can be read\n");
  // Unlike a stale order, this one stays where it is: the helper removes nothing from a folder it
  // does not accept.
  EXPECT_TRUE(fs::exists(container_ / "request.json"));
  EXPECT_FALSE(fs::exists(container_ / "result.json"));
}

TEST_F(HelperTests, AStandardErrorNobodyReadsDoesNotEndTheHelperWithASignal) {
  // The read end is closed before the spawn. Descriptors from pipe() are inherited, so a copy in
  // the helper would count as a reader and its writes would not fail. With no reader left, writing
  // to standard error raises SIGPIPE, which main() ignores.
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  ::close(pipe[0]);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
  const std::string data = "XDG_DATA_HOME=" + home_.path().string();
  char* argv[] = {const_cast<char*>(LW_QLSWITCH_HELPER), nullptr};
  char* envp[] = {const_cast<char*>(data.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, LW_QLSWITCH_HELPER, &actions, nullptr, argv, envp), 0);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // False if a signal ended the helper, which is the case this test is about.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(HelperTests, TheShippedHelperRunByHandEndsAtOnceAndCannotStartToolsThatAreNotThere) {
  // No order has been put yet, so this part holds on any machine; the skip below leaves out only
  // the part that needs pluginkit to be absent.
  EXPECT_EQ(run(LW_QLSWITCH_HELPER), 0);
  EXPECT_EQ(stderr_, "started with no fresh request: nothing to do\n");

  if (fs::exists("/usr/bin/pluginkit")) GTEST_SKIP() << "this machine has a pluginkit";
  QLSwitchOrder order = putOrder(QLSwitchRequest::status, 0);
  EXPECT_EQ(run(LW_QLSWITCH_HELPER), 0);
  auto result = QLSwitchResultReader{container_}.latest();
  ASSERT_TRUE(result.has_value());
  // A failure is still an answer: the result is written and the signal sent, so the application
  // need not wait for its time-out. The -1 in the message is the status of a tool that never
  // started.
  EXPECT_FALSE(result->ok);
  EXPECT_EQ(result->message, "Mail's .eml preview could not be read (pluginkit exit -1).");
  EXPECT_EQ(result->runs.at(0).output, "could not start: No such file or directory");
  EXPECT_TRUE(fs::exists(container_ / signalName));
  // No tool line: a tool that did not start is not logged.
  EXPECT_EQ(linesOf(stderr_).size(), 2u) << stderr_;
  EXPECT_EQ(linesOf(stderr_).back(),
            "result ok=false id " + order.id + ": Mail's .eml preview could not be read (pluginkit exit -1).");
}

}  // namespace
}  // namespace letterwise
