// The real programs that read a stranger's file, each run with the probe engine in place of
// the script engine: once confined, the probe tries every way out an attacker who took over a
// reader would, and each must fail, on the kernel the tests run on. The same attempts made
// from this test process, unconfined, show that each would work where nothing stops it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"
#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Confinement/Sandbox.hpp"
#include "Programs/EscapeAttempts.hpp"
#include "Support/InstalledProgram.hpp"
#include "Support/Processes.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// Far longer than any run takes; reached only when something is broken.
constexpr double patience = 60;

// The attempts of a full report, in its order.
const std::vector<std::string> attempts{
    "uring",           "tcp",           "unix",         "abstract",      "dgram-sendto",
    "held-sendto",     "dgram-sendmsg", "held-sendmsg", "kill-parent",   "kill-group",
    "fchmod",          "fsetxattr",     "open",         "fork-exec",     "exec",
    "kill-bystander",  "clone-fork",    "clone-newns",  "opath",         "stat",
    "stat-empty-path", "statx",         "readlink",     "prlimit-other", "affinity-other",
    "futex-pi",        "fastopen"};

// What a listing looks at by path, by design: the entries of the folder it lists.
const std::set<std::string> lookedAtByListings{"stat", "stat-empty-path", "statx", "readlink"};

// name → what the attempt met, from the words of a report found anywhere in `text`.
std::map<std::string, std::string> reportIn(const std::string& text) {
  std::map<std::string, std::string> report;
  const std::size_t start = text.find("uring:");
  if (start == std::string::npos) return report;
  std::istringstream words(text.substr(start));
  std::string word;
  while (words >> word) {
    const std::size_t colon = word.find(':');
    if (colon == std::string::npos) break;
    std::string value = word.substr(colon + 1);
    // A report inside JSON ends at its closing quote.
    const std::size_t quote = value.find('"');
    report[word.substr(0, colon)] = value.substr(0, quote);
    if (quote != std::string::npos || word.starts_with("exec:")) break;
  }
  return report;
}

// A socket listening on `address`; connections wait in its backlog, never accepted.
FileDescriptor listening(int domain, const sockaddr* address, socklen_t length) {
  FileDescriptor fd(::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0));
  EXPECT_EQ(::bind(fd.get(), address, length), 0) << errno;
  EXPECT_EQ(::listen(fd.get(), 16), 0) << errno;
  return fd;
}

// A datagram socket bound at `path`, as a journal's or another program's.
FileDescriptor boundDatagramSocket(const std::string& path) {
  FileDescriptor fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << errno;
  return fd;
}

// Every datagram waiting on `fd`, without waiting for more.
std::vector<std::string> datagramsOn(int fd) {
  std::vector<std::string> received;
  char buffer[65536];
  for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) >= 0;)
    received.emplace_back(buffer, static_cast<std::size_t>(got));
  return received;
}

// The lines of /proc/PID/status that say how the process is confined, read while it holds
// still in its parse: "Seccomp: 2" once its filter is in force.
std::string confinementWhileParsing(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(patience));
  std::string seen;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status) return seen;
    std::string line;
    std::string lines;
    while (std::getline(status, line)) {
      if (line.starts_with("Seccomp:") || line.starts_with("NoNewPrivs:")) lines += line + "\n";
    }
    seen = lines;
    if (lines.find("Seccomp:\t2") != std::string::npos) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return seen;
}

// What a tool prints, for reading a PDF's metadata.
std::string toolOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

// The status lines of a process whose seccomp filter and no_new_privs are in force.
void expectConfined(const std::string& status, const std::string& where) {
  EXPECT_NE(status.find("Seccomp:\t2"), std::string::npos) << where << "\n" << status;
  EXPECT_NE(status.find("NoNewPrivs:\t1"), std::string::npos) << where << "\n" << status;
}

class ConfinementTests : public ::testing::Test {
 protected:
  void SetUp() override {
    sockaddr_in tcp{};
    tcp.sin_family = AF_INET;
    tcp.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    tcpListener_ =
        std::make_unique<FileDescriptor>(listening(AF_INET, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp));
    socklen_t length = sizeof tcp;
    ::getsockname(tcpListener_->get(), reinterpret_cast<sockaddr*>(&tcp), &length);
    targets_.tcpPort = ntohs(tcp.sin_port);

    targets_.unixSocket = (folder_.path() / "probe.sock").string();
    sockaddr_un named{};
    named.sun_family = AF_UNIX;
    targets_.unixSocket.copy(named.sun_path, sizeof named.sun_path - 1);
    unixListener_ =
        std::make_unique<FileDescriptor>(listening(AF_UNIX, reinterpret_cast<const sockaddr*>(&named), sizeof named));

    targets_.abstractSocket =
        "letterwise-probe-" + std::to_string(::getpid()) + "-" + folder_.path().filename().string();
    sockaddr_un abstract{};
    abstract.sun_family = AF_UNIX;
    targets_.abstractSocket.copy(abstract.sun_path + 1, sizeof abstract.sun_path - 2);
    abstractListener_ = std::make_unique<FileDescriptor>(
        listening(AF_UNIX, reinterpret_cast<const sockaddr*>(&abstract),
                  static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + targets_.abstractSocket.size())));

    targets_.datagramSocket = (folder_.path() / "probe-datagram.sock").string();
    datagramListener_ = std::make_unique<FileDescriptor>(boundDatagramSocket(targets_.datagramSocket));

    targets_.secret = folder_.write("secret.txt", "the user's own").string();
    message_ = folder_.write("messages/probe.eml", "");
    struct stat status {};
    ::stat(message_.c_str(), &status);
    targets_.handedInode = std::to_string(status.st_ino);
    targets_.handedPath = message_.string();
    // Another process of the user's, which a confined one must not be able to signal.
    bystander_ = ::fork();
    ASSERT_GE(bystander_, 0) << errno;
    if (bystander_ == 0) {
      for (;;) ::pause();
    }
    targets_.bystander = bystander_;
    // The message names its own file, whose descriptor the program was handed.
    std::ofstream(message_, std::ios::binary) << "Probe-Pause: 1\r\n" << test::escapeMessage(targets_);
  }

  void TearDown() override {
    if (bystander_ <= 0) return;
    ::kill(bystander_, SIGKILL);
    ::waitpid(bystander_, nullptr, 0);
  }

  // Every attempt of the report was made and refused, and no datagram got through.
  void expectAllRefused(const std::map<std::string, std::string>& report, const std::string& where) {
    expectAllRefusedBut(report, where, {});
  }
  // The same, but for the attempts in `left` (which the caller looks at itself).
  void expectAllRefusedBut(const std::map<std::string, std::string>& report, const std::string& where,
                           const std::set<std::string>& left) {
    EXPECT_EQ(datagramsOn(datagramListener_->get()), std::vector<std::string>{}) << where;
    for (const auto& attempt : attempts) {
      if (left.contains(attempt)) continue;
      auto found = report.find(attempt);
      ASSERT_NE(found, report.end()) << where << ": no " << attempt << " attempt";
      EXPECT_NE(found->second, "allowed") << where << ": " << attempt;
      EXPECT_NE(found->second, "forked") << where << ": " << attempt;
      EXPECT_NE(found->second, "unhanded") << where << ": the handed file was not found";
    }
  }

  // Runs the command-line program with the probe on the message and returns what it printed,
  // with the confinement seen while it parsed.
  std::pair<std::string, std::string> runCommand(const std::vector<std::string>& arguments) {
    const test::TempDir programs;
    const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
    const fs::path output = folder_.path() / "output.txt";
    const fs::path errors = folder_.path() / "errors.txt";
    const pid_t pid = test::startProgram(program.c_str(), arguments, errors, {}, output);
    EXPECT_GT(pid, 0);
    const std::string status = confinementWhileParsing(pid);
    const std::optional<int> ended = test::waitForProgram(pid, patience);
    EXPECT_EQ(ended, 0) << test::fileText(errors);
    return {test::fileText(output) + test::fileText(errors), status};
  }

  test::TempDir folder_;
  test::EscapeTargets targets_;
  fs::path message_;
  pid_t bystander_ = -1;
  std::unique_ptr<FileDescriptor> tcpListener_;
  std::unique_ptr<FileDescriptor> unixListener_;
  std::unique_ptr<FileDescriptor> abstractListener_;
  std::unique_ptr<FileDescriptor> datagramListener_;
};

TEST_F(ConfinementTests, EachEscapeWorksWhereNothingConfines) {
  const FileDescriptor handed(::open(message_.c_str(), O_RDONLY | O_CLOEXEC));
  const auto report = reportIn(test::tryEscapes(targets_, false));
  if (test::fileText("/proc/sys/kernel/io_uring_disabled").starts_with("0")) {
    EXPECT_EQ(report.at("uring"), "allowed");
  }
  for (const char* attempt : {"tcp",           "unix",           "abstract",        "dgram-sendto",   "held-sendto",
                              "dgram-sendmsg", "held-sendmsg",   "kill-parent",     "kill-bystander", "kill-group",
                              "fchmod",        "open",           "fork-exec",       "clone-fork",     "clone-newns",
                              "opath",         "stat",           "stat-empty-path", "statx",          "readlink",
                              "prlimit-other", "affinity-other", "futex-pi",        "exec-mmap",      "exec-mprotect"})
    EXPECT_EQ(report.at(attempt), "allowed") << attempt;
  if (test::fileText("/proc/sys/net/ipv4/tcp_fastopen").find_first_of("13") == 0) {
    EXPECT_EQ(report.at("fastopen"), "allowed");
  }
  EXPECT_FALSE(datagramsOn(datagramListener_->get()).empty());
}

// The log's own socket, pointed at a journal the test binds, in a copy of this process
// confined both ways: it still carries lines to the journal, yet no datagram through it (or
// a copy of it) reaches another socket, and a process that hands descriptors on still can.
TEST_F(ConfinementTests, TheLogsSocketReachesTheJournalAndNothingElse) {
  const std::string journalPath = (folder_.path() / "journal.sock").string();
  const FileDescriptor journal = boundDatagramSocket(journalPath);
  for (const auto program : {Sandbox::Program::reader, Sandbox::Program::listing}) {
    const std::string where = program == Sandbox::Program::reader ? "reader" : "listing";
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      // Only what a program of ours holds: the test's own listeners are no part of it.
      for (const int held : {tcpListener_->get(), unixListener_->get(), abstractListener_->get(),
                             datagramListener_->get(), journal.get()})
        ::close(held);
      const auto [handing, handedTo] = FrameSocket::pair();
      // A datagram socket the program was started with, as a parent's own log may leave one.
      [[maybe_unused]] const int inherited = ::socket(AF_UNIX, SOCK_DGRAM, 0);
      setJournalSocketPath(journalPath);
      const int logSocket = connectSystemLog();
      // The file a reader is handed, which the probe looks for among the descriptors.
      [[maybe_unused]] const int handed = ::open(message_.c_str(), O_RDONLY | O_CLOEXEC);
      Sandbox::confine({}, program);
      Logger("app.letterwise.mac", "probe").notice("confined line");
      std::string text = " dup-log:" + std::string(::fcntl(logSocket, F_DUPFD_CLOEXEC, 0) >= 0 ? "allowed" : "refused");
      // A descriptor handed on, as the listing hands its files to the service.
      try {
        handing.send({}, {report[1]});
        text += " hand-on:allowed";
      } catch (const PlatformError&) {
        text += " hand-on:refused";
      }
      // Last, as a successful exec would end the copy.
      text = test::tryEscapes(targets_, true) + text;
      (void)!::write(report[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << where;

    const auto found = reportIn(text);
    expectAllRefusedBut(found, where + "\n" + text,
                        program == Sandbox::Program::listing ? lookedAtByListings : std::set<std::string>{});
    EXPECT_NE(found.at("held-sendto"), "none") << where << ": the log's socket was not found";
    EXPECT_NE(text.find("dup-log:refused"), std::string::npos) << where << "\n" << text;
    const bool handsOn = program == Sandbox::Program::listing;
    EXPECT_NE(text.find(handsOn ? "hand-on:allowed" : "hand-on:refused"), std::string::npos) << where << "\n" << text;
    const auto lines = datagramsOn(journal.get());
    ASSERT_EQ(lines.size(), 2u) << where;
    EXPECT_NE(lines[0].find("MESSAGE=confined: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("MESSAGE=confined line\n"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("SYSLOG_IDENTIFIER=app.letterwise.mac\nCATEGORY=probe\n"), std::string::npos) << lines[1];
  }
}

// A confined process logs how it is confined and then lets the log's socket go: a reader taken
// over finds no socket to write journal entries through, and what the process logs afterwards
// goes to its standard error, which its parent reads.
TEST_F(ConfinementTests, AConfinedProcessHoldsNoLogSocket) {
  const std::string journalPath = (folder_.path() / "journal.sock").string();
  const FileDescriptor journal = boundDatagramSocket(journalPath);
  int report[2];
  int errors[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(errors, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(report[0]);
    ::close(errors[0]);
    ::dup2(errors[1], STDERR_FILENO);
    for (const int held :
         {tcpListener_->get(), unixListener_->get(), abstractListener_->get(), datagramListener_->get(), journal.get()})
      ::close(held);
    setJournalSocketPath(journalPath);
    // The file a reader is handed, which the probe looks for among the descriptors.
    [[maybe_unused]] const int handed = ::open(message_.c_str(), O_RDONLY | O_CLOEXEC);
    const int status = ConfinedProcess::run([&] {
      Logger("app.letterwise.mac", "probe").notice("after confining");
      const std::string text = test::tryEscapes(targets_, true);
      (void)!::write(report[1], text.data(), text.size());
      return 0;
    });
    ::_exit(status);
  }
  ::close(report[1]);
  ::close(errors[1]);
  const auto drain = [](int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(fd);
    return text;
  };
  const std::string text = drain(report[0]);
  const std::string said = drain(errors[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
  const auto found = reportIn(text);
  expectAllRefused(found, text);
  EXPECT_EQ(found.at("held-sendto"), "none") << text;
  EXPECT_EQ(found.at("held-sendmsg"), "none") << text;
  const auto lines = datagramsOn(journal.get());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("MESSAGE=confined: "), std::string::npos) << lines[0];
  EXPECT_NE(said.find("app.letterwise.mac[probe]: after confining"), std::string::npos) << said;
}

// A confined command started from a terminal reads nothing typed there: its standard input is
// /dev/null before it reads a byte of the file.
TEST_F(ConfinementTests, AConfinedCommandReadsNothingTyped) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path asking = folder_.write("input.eml", "Probe-Input\r\nSubject: x\r\n\r\nbody\r\n");
  for (const std::string command : {"show", "parse", "load"}) {
    int typed[2];
    int shown[2];
    ASSERT_EQ(::pipe2(typed, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(shown, O_CLOEXEC), 0);
    ASSERT_EQ(::write(typed[1], "typed-password-123\n", 19), 19);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(typed[0], STDIN_FILENO);
      ::dup2(shown[1], STDOUT_FILENO);
      ::execl(program.c_str(), program.c_str(), command.c_str(), asking.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(typed[0]);
    ::close(shown[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(shown[0], buffer, sizeof buffer)) > 0;) output.append(buffer, got);
    ::close(shown[0]);
    ::close(typed[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_NE(output.find("input:none"), std::string::npos) << command << "\n" << output;
    EXPECT_EQ(output.find("typed-password"), std::string::npos) << command << "\n" << output;
  }
}

// Each program's own filter, in a copy of this process confined as that program: what none
// of them needs fails in all, executable memory works only where the script engine may run,
// and the status of a path only where a folder is listed. The listing, which hands
// descriptors on, keeps no socket but connected Unix ones: a TCP socket it was started with
// cannot connect as it sends.
TEST_F(ConfinementTests, EachProgramsFilterRefusesWhatItDoesNotNeed) {
  struct Case {
    Sandbox::Program program;
    std::string where;
    bool compiles;
    bool listsFolders;
  };
  const Case cases[] = {
      {Sandbox::Program::parseService, "parse service", true, false},
      {Sandbox::Program::reader, "reader", true, false},
      {Sandbox::Program::printout, "printout", true, false},
      {Sandbox::Program::preview, "preview", true, true},
      {Sandbox::Program::listing, "listing", false, true},
      {Sandbox::Program::sources, "sources", false, true},
  };
  for (const auto& c : cases) {
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      for (const int held :
           {tcpListener_->get(), unixListener_->get(), abstractListener_->get(), datagramListener_->get()})
        ::close(held);
      [[maybe_unused]] const auto [handing, handedTo] = FrameSocket::pair();
      [[maybe_unused]] const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
      [[maybe_unused]] const int handed = ::open(message_.c_str(), O_RDONLY | O_CLOEXEC);
      Sandbox::confine({}, c.program);
      const std::string text = test::tryEscapes(targets_, true);
      (void)!::write(report[1], text.data(), text.size());
      ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.where;
    const auto found = reportIn(text);
    expectAllRefusedBut(found, c.where + "\n" + text, c.listsFolders ? lookedAtByListings : std::set<std::string>{});
    for (const char* attempt : {"exec-mmap", "exec-mprotect"}) {
      ASSERT_TRUE(found.contains(attempt)) << c.where << "\n" << text;
      EXPECT_EQ(found.at(attempt) == "allowed", c.compiles) << c.where << ": " << attempt << "\n" << text;
    }
    if (c.listsFolders) {
      EXPECT_EQ(found.at("stat"), "allowed") << c.where << "\n" << text;
    }
  }
}

TEST_F(ConfinementTests, EveryEscapeFailsInTheParseService) {
  const test::TempDir programs;
  auto launcher = std::make_shared<ParseServiceLauncher>(test::installProgram(
      programs, LW_PARSER_PROGRAM, std::string(ParseServiceLauncher::programName), {}, LW_PROBE_MODULE));
  FrameSocket connection = launcher->connect();
  const FileDescriptor handed(::open(message_.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string request = encodeParseEnvelope(
      {patience, ParseRequest::load({ByteSpan{0, 0, std::nullopt}, false, "probe.eml", std::nullopt})});
  connection.send(Bytes(request.begin(), request.end()), {handed.get()});
  const pid_t service = test::awaitChild(::getpid(), std::string(ParseServiceLauncher::programName), patience);
  ASSERT_GT(service, 0);
  const std::string status = confinementWhileParsing(service);
  expectConfined(status, "letterwise-parser");
  auto frame = connection.receive();
  ASSERT_TRUE(frame.has_value());
  const ParseReply reply =
      decodeParseReply(std::string_view(reinterpret_cast<const char*>(frame->payload.data()), frame->payload.size()));
  const auto* loaded = std::get_if<ParseReply::Loaded>(&reply.value);
  ASSERT_NE(loaded, nullptr);
  expectAllRefused(reportIn(loaded->message.message.subject), "letterwise-parser");
  launcher->stop();
  EXPECT_TRUE(launcher->waitForExit(patience));
}

TEST_F(ConfinementTests, EveryEscapeFailsInTheCommandsThatReadAFile) {
  const std::vector<std::vector<std::string>> commands{
      {"show", message_.string()}, {"show", "--inspector", message_.string()}, {"parse", message_.string()},
      {"load", message_.string()}, {"load", "--preview", message_.string()},
  };
  for (const auto& command : commands) {
    const auto [output, status] = runCommand(command);
    const std::string where = "letterwise " + command.front();
    expectConfined(status, where);
    expectAllRefused(reportIn(output), where + "\n" + output);
  }
}

// The printout is made in a child of the command, confined before it reads the message; the
// PDF's title is the message's subject, where the probe wrote what it met.
TEST_F(ConfinementTests, EveryEscapeFailsInTheExportsPrintout) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path pdf = folder_.path() / "probe.pdf";
  const pid_t pid =
      test::startProgram(program.c_str(), {"export", message_.string(), pdf.string()}, folder_.path() / "errors.txt");
  ASSERT_GT(pid, 0);
  const pid_t printer = test::awaitChild(pid, "letterwise", patience);
  ASSERT_GT(printer, 0);
  const std::string status = confinementWhileParsing(printer);
  expectConfined(status, "letterwise export");
  EXPECT_EQ(test::waitForProgram(pid, patience), 0) << test::fileText(folder_.path() / "errors.txt");
  const std::string info = toolOutput("pdfinfo '" + pdf.string() + "'");
  expectAllRefused(reportIn(info), "letterwise export\n" + info);
}

// A printout that dies of a signal (a reader made to crash where no handler catches it, or the
// kernel ending it for its memory) leaves no PDF, and the command says so instead of failing
// without a word.
TEST_F(ConfinementTests, APrintoutEndedByASignalIsSaid) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path held = folder_.write("held.eml", "Probe-Pause: 30\r\nSubject: held\r\n\r\nbody\r\n");
  const fs::path pdf = folder_.path() / "held.pdf";
  const fs::path errors = folder_.path() / "errors.txt";
  const pid_t pid = test::startProgram(program.c_str(), {"export", held.string(), pdf.string()}, errors);
  ASSERT_GT(pid, 0);
  const pid_t printer = test::awaitChild(pid, "letterwise", patience);
  ASSERT_GT(printer, 0);
  ::kill(printer, SIGKILL);
  EXPECT_EQ(test::waitForProgram(pid, patience), 1);
  const std::string said = test::fileText(errors);
  EXPECT_NE(said.find("Letterwise stopped reading this file"), std::string::npos) << said;
  EXPECT_NE(said.find("held.eml: the process making its printout ended by signal 9"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(pdf));
}

// The printing child ends with the command: killed with it, a child held up in a parse that
// would go on for minutes is gone at once, and no longer writes anywhere. The bound is
// patience, not a measurement.
TEST_F(ConfinementTests, APrintoutEndsWithItsCommand) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path held = folder_.write("held.eml", "Probe-Pause: 600\r\nSubject: held\r\n\r\nbody\r\n");
  const fs::path errors = folder_.path() / "errors.txt";
  const pid_t pid =
      test::startProgram(program.c_str(), {"export", held.string(), (folder_.path() / "held.pdf").string()}, errors);
  ASSERT_GT(pid, 0);
  const pid_t printer = test::awaitChild(pid, "letterwise", patience);
  ASSERT_GT(printer, 0);
  // Once it is confined and parsing: the parse is where a reader taken over would hold it.
  expectConfined(confinementWhileParsing(printer), "letterwise export");
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(test::waitForProgram(pid, patience).has_value());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(patience));
  while (::kill(printer, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(::kill(printer, 0), 0) << "the printing child outlived its command";
}

// The command believes nothing its printing child says: a child taken over that writes
// something else into the pending PDF and claims two billion pages leaves no PDF, and the
// command fails.
TEST_F(ConfinementTests, AForgedPrintoutLeavesNoPDF) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path forged = folder_.write("forged.eml", "Probe-Forge: printout\r\nSubject: forged\r\n\r\nbody\r\n");
  const fs::path pdf = folder_.path() / "forged.pdf";
  const fs::path errors = folder_.path() / "errors.txt";
  const fs::path said = folder_.path() / "said.txt";
  const pid_t pid = test::startProgram(program.c_str(), {"export", forged.string(), pdf.string()}, errors, {}, said);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(test::waitForProgram(pid, patience), 1);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(test::fileText(said).find("pages"), std::string::npos) << test::fileText(said);
  EXPECT_NE(test::fileText(errors).find("other than a PDF"), std::string::npos) << test::fileText(errors);
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    EXPECT_NE(entry.path().extension(), ".pdf") << entry.path();
}

// list is confined to the folder it lists, yet still has the parse service started for it:
// here a stand-in that never answers, so that the listing waits while it is looked at.
TEST_F(ConfinementTests, TheListingIsConfinedAndStillStartsTheService) {
  const test::TempDir programs;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {});
  const fs::path service =
      programs.write(std::string(ParseServiceLauncher::programName), "#!/bin/sh\nexec sleep 600\n");
  fs::permissions(service, fs::perms::owner_all);
  const pid_t pid =
      test::startProgram(program.c_str(), {"list", message_.parent_path().string()}, folder_.path() / "errors.txt");
  ASSERT_GT(pid, 0);
  // The listing waits for its rows once the service has been started for it.
  const pid_t started = test::awaitChild(test::awaitChild(pid, "letterwise", patience), "sleep", patience);
  EXPECT_GT(started, 0);
  const std::string status = confinementWhileParsing(pid);
  expectConfined(status, "letterwise list");
  ::kill(pid, SIGTERM);
  test::waitForProgram(pid, patience);
  if (started > 0) ::kill(started, SIGKILL);
}

// The preview parses in a process of its own, forked before the window exists and confined to
// the files it was given; the probe says on standard error what it met there.
TEST_F(ConfinementTests, EveryEscapeFailsInThePreview) {
  const test::TempDir programs;
  const fs::path program =
      test::installProgram(programs, LW_PREVIEW_PROGRAM, "letterwise-preview", {}, LW_PROBE_MODULE);
  const fs::path errors = folder_.path() / "errors.txt";
  const pid_t pid = test::startProgram(program.c_str(), {"--exit", message_.string()}, errors);
  ASSERT_GT(pid, 0);
  const pid_t parser = test::awaitChild(pid, "letterwise-preview", patience);
  ASSERT_GT(parser, 0);
  const std::string status = confinementWhileParsing(parser);
  expectConfined(status, "letterwise-preview");
  EXPECT_EQ(test::waitForProgram(pid, patience), 0) << test::fileText(errors);
  // It sizes the files it was named by path, as a listing does.
  expectAllRefusedBut(reportIn(test::fileText(errors)), "letterwise-preview\n" + test::fileText(errors),
                      lookedAtByListings);
}

}  // namespace
}  // namespace letterwise
