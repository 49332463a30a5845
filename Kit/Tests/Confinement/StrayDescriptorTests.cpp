// Whoever starts a program may leave descriptors open in it without meaning to (a shell's
// redirection, a file manager's own files). A reader taken over inside a confined program
// must find none of them: the probe reads the descriptor the test left open, without
// close-on-exec, to a file the program was never handed, or the terminal it writes to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "Support/InstalledProgram.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 60;
// Far above what a program opens itself by the time it confines.
constexpr int leftOpen = 517;

TEST(StrayDescriptorTests, AConfinedProgramFindsNoDescriptorItsStarterLeftOpen) {
  const test::TempDir programs;
  const test::TempDir folder;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path secret = folder.write("secret.txt", "the-users-own-secret");
  const fs::path message = folder.write(
      "messages/probe.eml", "Probe-Read-Descriptor: " + std::to_string(leftOpen) + "\r\nSubject: x\r\n\r\nbody\r\n");
  const FileDescriptor opened(::open(secret.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(opened.get(), 0);
  // A copy without close-on-exec, as a careless starter leaves one.
  ASSERT_EQ(::dup2(opened.get(), leftOpen), leftOpen);
  const std::vector<std::vector<std::string>> commands{
      {"show", message.string()}, {"parse", message.string()}, {"load", message.string()}};
  for (const auto& command : commands) {
    const fs::path output = folder.path() / "output.txt";
    const fs::path errors = folder.path() / "errors.txt";
    const pid_t pid = test::startProgram(program.c_str(), command, errors, {}, output);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(test::waitForProgram(pid, patience), 0) << command.front() << "\n" << test::fileText(errors);
    const std::string said = test::fileText(output) + test::fileText(errors);
    EXPECT_EQ(said.find("the-users-own-secret"), std::string::npos) << command.front() << "\n" << said;
    EXPECT_NE(said.find("descriptor:errno-" + std::to_string(EBADF)), std::string::npos) << command.front() << "\n"
                                                                                         << said;
  }
  ::close(leftOpen);
}

// Run on a terminal, a command writes its output there, yet nothing typed at that terminal can
// be read through its standard output, which a terminal opens for reading too.
TEST(StrayDescriptorTests, AConfinedCommandReadsNothingTypedThroughItsOutput) {
  const test::TempDir programs;
  const test::TempDir folder;
  const fs::path program = test::installProgram(programs, LW_LETTERWISE_PROGRAM, "letterwise", {}, LW_PROBE_MODULE);
  const fs::path message = folder.write("probe.eml", "Probe-Read-Descriptor: 1\r\nSubject: x\r\n\r\nbody\r\n");
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const int typedAt = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(typedAt, 0);
  // What is typed is not echoed, so that only a read could bring it into the output.
  termios settings{};
  ASSERT_EQ(::tcgetattr(typedAt, &settings), 0);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  ASSERT_EQ(::tcsetattr(typedAt, TCSANOW, &settings), 0);
  ASSERT_EQ(::write(terminal, "typed-password-123\n", 19), 19);
  const fs::path errors = folder.path() / "errors.txt";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(typedAt, STDOUT_FILENO);
    const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(errorFile, STDERR_FILENO);
    ::execl(program.c_str(), program.c_str(), "show", message.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(typedAt);
  std::string shown;
  char buffer[4096];
  // Once the command has ended and nothing holds the terminal's other side, reading fails.
  for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::fileText(errors);
  EXPECT_EQ(shown.find("typed-password"), std::string::npos) << shown;
  EXPECT_NE(shown.find("descriptor:errno-" + std::to_string(EBADF)), std::string::npos) << shown;
}

}  // namespace
}  // namespace letterwise
