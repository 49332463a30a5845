/*
 * Checks the path of a log line: the format is filled in with private values hidden, the record
 * goes to a sink, to standard error, or to the system log as a journal datagram or a syslog line.
 * The socket tests stand in for the journal with a datagram socket of their own in a temporary
 * folder. Sink, journal path, process locale and time zone are shared by the whole process, so
 * each test that changes one sets it back before it ends.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/Logger.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

TEST(LoggerTests, FormatsTheDirectivesOfTheLogLines) {
  struct Case {
    std::string format;
    std::vector<LogArgument> arguments;
    // What is expected when private values are hidden.
    std::string line;
    std::string revealed;  // with private values shown
  };
  const std::string text = "Mail's";
  // A string without a privacy mark is hidden, a number without one is shown, and %{private} hides
  // both. A precision of .* takes an argument of its own, so {1, 145.65} fills one directive and
  // gives 145.7. A missing argument or one of the wrong kind leaves a note in the line instead of
  // failing, and a directive that is unknown or cut short is copied as it stands.
  const std::vector<Case> cases{
      {"no directive", {}, "no directive", "no directive"},
      {"%{public}s and %s", {"shown", "hidden"}, "shown and <private>", "shown and hidden"},
      {"%{private}s", {text}, "<private>", "Mail's"},
      {"pid %d of %{public}ld", {42, -7L}, "pid 42 of -7", "pid 42 of -7"},
      {"%{private}d", {42}, "<private>", "42"},
      {"sandboxed=%{bool,public}d ok=%{bool,public}d",
       {false, true},
       "sandboxed=false ok=true",
       "sandboxed=false ok=true"},
      {"launch_ms=%{public}.*f", {1, 145.65}, "launch_ms=145.7", "launch_ms=145.7"},
      {"%{public}.*f %{public}.*f", {1, 0.04, 1, -2.0}, "0.0 -2.0", "0.0 -2.0"},
      {"after_s=%{public}f", {20.0}, "after_s=20.000000", "after_s=20.000000"},
      {"%.2f", {2}, "2.00", "2.00"},
      {"100%% %d", {5}, "100% 5", "100% 5"},
      {"%{public}s and %d", {"one"}, "one and <missing>", "one and <missing>"},
      {"%d", {"text"}, "<wrong kind>", "<wrong kind>"},
      {"%{public}s", {3}, "<wrong kind>", "<wrong kind>"},
      {"trailing %", {}, "trailing %", "trailing %"},
      {"%{public", {"x"}, "%{public", "%{public"},
      {"%q %x", {1}, "%q %x", "%q %x"},
  };
  for (const auto& c : cases) {
    // initializer_list cannot be built from a vector: spell the calls out by size.
    auto format = [&](bool reveal) {
      const auto& a = c.arguments;
      // The last branch reads four elements, so a case may have none, one, two or four arguments.
      // A case with another count needs a branch of its own.
      switch (a.size()) {
        case 0:
          return formatLogLine(c.format, {}, reveal);
        case 1:
          return formatLogLine(c.format, {a[0]}, reveal);
        case 2:
          return formatLogLine(c.format, {a[0], a[1]}, reveal);
        default:
          return formatLogLine(c.format, {a[0], a[1], a[2], a[3]}, reveal);
      }
    };
    EXPECT_EQ(format(false), c.line) << c.format;
    EXPECT_EQ(format(true), c.revealed) << c.format;
  }
}

TEST(LoggerTests, NumbersIgnoreTheProcessLocale) {
  // A locale with a decimal comma, where the machine has one; the C locale otherwise.
  const char* chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // A decimal comma or grouping marks from the process locale would show up here: 1234.56 with one
  // decimal must stay 1234.6, and 1234567 must stay ungrouped.
  EXPECT_EQ(formatLogLine("%{public}.*f %d", {1, 1234.56, 1234567}, true), "1234.6 1234567");
  // setlocale returns null when the machine lacks the locale and then changes nothing; otherwise
  // later tests would inherit the comma.
  if (chosen) std::setlocale(LC_ALL, "C");
}

TEST(LoggerTests, LinesGoToTheSinkWithSubsystemCategoryAndLevelAndToStandardErrorWhenAsked) {
  std::vector<LogRecord> records;
  // The sink holds a reference to the local vector, so it has to be removed before this test
  // returns.
  Logger::setSink([&](const LogRecord& record) { records.push_back(record); });
  Logger log("app.letterwise.qlswitch", "switch");
  log.notice("result ok=%{bool,public}d id %{public}s: %s", true, "A1", "secret");
  // Capturing and copying both start after the first notice, so only the two later lines are
  // expected on standard error.
  testing::internal::CaptureStderr();
  log.setCopyToStandardError(true);
  log.error("no group container for %{public}s: no request can be read", "G");
  log.notice("%s", "private text");
  const std::string copied = testing::internal::GetCapturedStderr();
  Logger::setSink({});

  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].subsystem, "app.letterwise.qlswitch");
  EXPECT_EQ(records[0].category, "switch");
  // A notice is recorded at the default level.
  EXPECT_EQ(records[0].level, LogLevel::default_);
  EXPECT_EQ(records[0].text, "result ok=true id A1: <private>");
  EXPECT_EQ(records[1].level, LogLevel::error);
  EXPECT_EQ(records[2].text, "<private>");
  // The copy on standard error shows the private text that the record for the sink hides.
  EXPECT_EQ(copied, "no group container for G: no request can be read\nprivate text\n");
}

TEST(LoggerTests, JournalEntriesAreDatagramsOfTheJournalsNativeProtocol) {
  using namespace std::string_literals;
  // An ordinary field is NAME=value with a line end, and an empty value keeps its equals sign.
  EXPECT_EQ(journalDatagram({{"MESSAGE", "confined: yes"}, {"PRIORITY", "5"}, {"CATEGORY", ""}}),
            "MESSAGE=confined: yes\nPRIORITY=5\nCATEGORY=\n");
  // A line end in a value would end the field, so such a value goes with its length.
  EXPECT_EQ(journalDatagram({{"MESSAGE", "two\nlines"}, {"X", "=y"}}),
            "MESSAGE\n\x09\0\0\0\0\0\0\0two\nlines\nX==y\n"s);

  // Sent to a socket where a journal would listen, the datagram arrives whole; with nothing
  // listening the log falls back on syslog.
  test::TempDir folder;
  const std::string path = (folder.path() / "socket").string();
  const int listener = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The strict bound leaves room for the closing zero, which the zeroed address already holds.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.data(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_TRUE(sendToJournal(path, {{"MESSAGE", "a\nb"}, {"SYSLOG_IDENTIFIER", "app.letterwise.mac"}}));
  char received[256];
  // Does not wait, so a datagram that was not sent gives an empty string and a failed comparison
  // rather than a hanging test.
  const ssize_t length = ::recv(listener, received, sizeof received, MSG_DONTWAIT);
  ::close(listener);
  EXPECT_EQ(std::string(received, length > 0 ? static_cast<std::size_t>(length) : 0),
            journalDatagram({{"MESSAGE", "a\nb"}, {"SYSLOG_IDENTIFIER", "app.letterwise.mac"}}));
  EXPECT_FALSE(sendToJournal((folder.path() / "missing").string(), {{"MESSAGE", "lost"}}));
}

// A datagram socket bound at `path`, where a journal would listen.
int boundAt(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds, so the zero at its end remains.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

// Takes one waiting datagram, or gives an empty string when there is none or receiving fails. It
// need not wait, because a datagram sent on a local socket is already queued when the send
// returns. Anything beyond 4096 bytes would be cut off.
std::string nextDatagram(int fd) {
  char received[4096];
  const ssize_t length = ::recv(fd, received, sizeof received, MSG_DONTWAIT);
  return std::string(received, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The log's lines go through one socket connected to the journal, made before a confinement
// would refuse it; when the journal restarts, the socket is connected anew under the same
// number, which the confinement knows it by.
TEST(LoggerTests, LinesGoThroughOneConnectedSocketThatOutlivesAJournalRestart) {
  test::TempDir folder;
  const std::string path = (folder.path() / "journal").string();
  int journal = boundAt(path);
  // Has to come before connectSystemLog(), which connects to the path set at that time.
  setJournalSocketPath(path);
  const int socket = connectSystemLog();
  ASSERT_GE(socket, 0);
  sockaddr_un peer{};
  socklen_t peerLength = sizeof peer;
  // Asking for the peer shows that the socket is really connected, and to which path.
  ASSERT_EQ(::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);
  EXPECT_EQ(std::string(peer.sun_path), path);

  const Logger log("app.letterwise.mac", "tests");
  log.notice("first %{public}s", "line");
  EXPECT_EQ(nextDatagram(journal), journalDatagram({{"MESSAGE", "first line"},
                                                    {"PRIORITY", "5"},
                                                    {"SYSLOG_IDENTIFIER", "app.letterwise.mac"},
                                                    {"CATEGORY", "tests"}}));
  ::close(journal);
  ::unlink(path.c_str());
  // The old path had to be unlinked first, since bind refuses a name that exists. The new listener
  // is a different socket, so the log's old connection no longer reaches anyone.
  journal = boundAt(path);
  log.error("after the restart");
  // An error has priority 3, where the notice above had 5.
  EXPECT_NE(nextDatagram(journal).find("MESSAGE=after the restart\nPRIORITY=3\n"), std::string::npos);
  // Still the same descriptor number after the reconnection.
  EXPECT_EQ(connectSystemLog(), socket);
  ::close(journal);
  setJournalSocketPath(journalSocketPath);
}

// What syslog is sent where no journal runs: the form the C library's syslog() writes.
TEST(LoggerTests, SyslogLinesHaveTheCLibrarysForm) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::string pid = std::to_string(::getpid());
  // The number in angle brackets is the user facility, 1, times 8 plus the priority: 8 + 5 = 13
  // here and 8 + 3 = 11 below. The time is written in local time, which is why the zone is fixed
  // to UTC.
  EXPECT_EQ(syslogLine("app.letterwise.mac", 5, 1700000000, "[cat] text"),
            "<13>Nov 14 22:13:20 app.letterwise.mac[" + pid + "]: [cat] text");
  // A day of one digit is padded with a space, so the columns keep their width.
  EXPECT_EQ(syslogLine("x", 3, 1704186000, "t"), "<11>Jan  2 09:00:00 x[" + pid + "]: t");
  ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace letterwise
