// Whoever starts a program may leave descriptors open in it without meaning to (a shell's
// redirection, a file manager's own files). A reader taken over inside a confined program
// must find none of them: the probe reads the descriptor the test left open, without
// close-on-exec, to a file the program was never handed.
#include <fcntl.h>
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace letterwise
