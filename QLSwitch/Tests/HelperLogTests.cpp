// The helper's log lines as the system receives them: with the category as a field of the
// journal, or in the text where only syslog listens. The system's own sockets stand at fixed
// places, so the helper runs in a mount namespace of its own, where a fresh /run (and /dev)
// holds the test's socket at that place; where a journal runs, the journal itself is read too.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HelperEnvironment.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view nothingToDo = "started with no fresh request: nothing to do";

bool writeFile(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return whole;
}

// A private mount namespace for this process, through a user namespace where the process may
// not make one alone. An empty text when it stands, else why not.
std::string enterPrivateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (!writeFile("/proc/self/setgroups", "deny") ||
        !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      return "no user mapping";
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("mounts stay shared: ") + std::strerror(errno);
  return {};
}

// Binds a datagram socket at `path`, its folders made.
int listenAt(const fs::path& path) {
  std::error_code ignored;
  fs::create_directories(path.parent_path(), ignored);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

// The helper with an empty group folder of its own: it finds no request and says so.
int runHelper(const fs::path& dataHome, int quiet) {
  const fs::path group = dataHome / "letterwise" / "groups" / std::string(QLSwitch::groupID);
  std::error_code ignored;
  fs::create_directories(group, ignored);
  fs::permissions(group, fs::perms::owner_all, fs::perm_options::replace, ignored);
  const test::HelperEnvironment environment(dataHome);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
  char* argv[] = {const_cast<char*>(LW_QLSWITCH_HELPER), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, LW_QLSWITCH_HELPER, &actions, nullptr, argv, environment.get());
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

enum class Listener { journal, syslog };

struct Received {
  std::string skipped;                 // why the namespace could not be made
  std::vector<std::string> datagrams;  // what reached the socket
};

// In a child process: a private /run, and for syslog a private /dev, with the test's socket at
// the journal's or syslog's place; the helper runs there and what it sent comes back through a
// pipe, each datagram after its length.
Received receiveInNamespace(Listener listener, const fs::path& dataHome) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {"no pipe", {}};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    auto send = [&](char kind, const std::string& text) {
      const std::uint32_t size = static_cast<std::uint32_t>(text.size());
      if (::write(pipeEnds[1], &kind, 1) != 1 || ::write(pipeEnds[1], &size, sizeof size) != sizeof size ||
          ::write(pipeEnds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ::_exit(2);
    };
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (auto why = enterPrivateMounts(); !why.empty()) {
      send('S', why);
      ::_exit(0);
    }
    // No journal in a fresh /run; without the socket below, no syslog either in a fresh /dev.
    if (::mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0 ||
        (listener == Listener::syslog && ::mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)) {
      send('S', std::string("no private /run or /dev: ") + std::strerror(errno));
      ::_exit(0);
    }
    const int socket = listenAt(listener == Listener::journal ? "/run/systemd/journal/socket" : "/dev/log");
    if (socket < 0) {
      send('S', std::string("no socket: ") + std::strerror(errno));
      ::_exit(0);
    }
    runHelper(dataHome, quiet);
    std::array<char, 65536> buffer;
    for (;;) {
      const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (got < 0) break;
      send('D', std::string(buffer.data(), static_cast<std::size_t>(got)));
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  Received received;
  for (;;) {
    char kind = 0;
    std::uint32_t size = 0;
    if (::read(pipeEnds[0], &kind, 1) != 1 || ::read(pipeEnds[0], &size, sizeof size) != sizeof size) break;
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(pipeEnds[0], text.data() + got, size - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    (kind == 'S' ? received.skipped : received.datagrams.emplace_back()) = text;
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return received;
}

bool holdsLine(const std::string& datagram, const std::string& line) {
  return ("\n" + datagram).find("\n" + line + "\n") != std::string::npos;
}

TEST(HelperLogTests, TheJournalGetsTheCategoryAsAFieldBesideTheIdentifier) {
  test::TempDir home;
  const auto received = receiveInNamespace(Listener::journal, home.path());
  if (!received.skipped.empty()) GTEST_SKIP() << received.skipped;
  ASSERT_EQ(received.datagrams.size(), 1u);
  const std::string& entry = received.datagrams[0];
  EXPECT_TRUE(holdsLine(entry, "SYSLOG_IDENTIFIER=app.letterwise.qlswitch")) << entry;
  EXPECT_TRUE(holdsLine(entry, "CATEGORY=switch")) << entry;
  EXPECT_TRUE(holdsLine(entry, "MESSAGE=" + std::string(nothingToDo))) << entry;
  EXPECT_TRUE(holdsLine(entry, "PRIORITY=5")) << entry;
  EXPECT_EQ(entry.find("CODE_FILE="), std::string::npos) << "our source files mean nothing to the reader";
}

TEST(HelperLogTests, WithoutAJournalSyslogGetsTheCategoryInTheText) {
  test::TempDir home;
  const auto received = receiveInNamespace(Listener::syslog, home.path());
  if (!received.skipped.empty()) GTEST_SKIP() << received.skipped;
  ASSERT_EQ(received.datagrams.size(), 1u);
  const std::string& line = received.datagrams[0];
  EXPECT_EQ(line.rfind("<13>", 0), 0u) << "user facility, notice: " << line;
  EXPECT_NE(line.find(" app.letterwise.qlswitch["), std::string::npos) << line;
  EXPECT_NE(line.find("]: [switch] " + std::string(nothingToDo)), std::string::npos) << line;
}

// Where a journal runs, the line is read back from it by its field.
TEST(HelperLogTests, ARunningJournalFindsTheLineByItsCategory) {
  if (!fs::exists("/run/systemd/journal/socket")) GTEST_SKIP() << "no journal runs here";
  test::TempDir home;
  const auto since = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) - 1;
  int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(runHelper(home.path(), quiet), 0);
  ::close(quiet);
  const std::string command = "journalctl -q -o cat --since=@" + std::to_string(since) +
                              " SYSLOG_IDENTIFIER=app.letterwise.qlswitch CATEGORY=switch 2>/dev/null";
  std::string found;
  // The journal files what it received a moment later.
  for (int attempt = 0; attempt < 50 && found.find(nothingToDo) == std::string::npos; ++attempt) {
    found.clear();
    if (FILE* out = ::popen(command.c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) found.append(buffer, n);
      ::pclose(out);
    }
    if (found.find(nothingToDo) == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(found.find(nothingToDo), std::string::npos) << found;
}

}  // namespace
}  // namespace letterwise
