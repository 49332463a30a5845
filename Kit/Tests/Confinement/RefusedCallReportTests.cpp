// Under CI=true a confined process names each call its filter refuses on standard error. A test
// that starts a program sends that to a file the reader never sees, so the wait on the program
// is what turns a named refusal into a failure, except where the probe tries refused calls on
// purpose.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr double patience = 60;
constexpr const char* refusal = "letterwise: the confinement refused system call madvise (28)";

// A stand-in for a confined program: a shell that says `line` on standard error and ends well.
std::optional<int> runSaying(const fs::path& program, const std::string& line, const fs::path& errors) {
  const pid_t pid = test::startProgram(program.c_str(), {"-c", "echo \"$0\" >&2", line}, errors);
  return test::waitForProgram(pid, patience);
}

fs::path shellIn(const test::TempDir& folder) {
  const fs::path shell = folder.path() / "sh";
  fs::create_symlink("/bin/sh", shell);
  return shell;
}

TEST(RefusedCallReportTests, AProgramThatNamesARefusedCallFailsTheTest) {
  const test::TempDir folder;
  const fs::path shell = shellIn(folder);
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(runSaying(shell, refusal, folder.path() / "errors.txt"), 0),
                          "refused system call madvise");
}

TEST(RefusedCallReportTests, OtherLinesOnStandardErrorAreNoFault) {
  const test::TempDir folder;
  const fs::path shell = shellIn(folder);
  EXPECT_EQ(runSaying(shell, "letterwise: the file could not be read", folder.path() / "errors.txt"), 0);
}

TEST(RefusedCallReportTests, TheProbesRefusalsAreWhatItsTestLooksFor) {
  const test::TempDir folder;
  const fs::path shell = shellIn(folder);
  test::expectRefusedCallsFrom(shell);
  EXPECT_EQ(runSaying(shell, refusal, folder.path() / "errors.txt"), 0);
  EXPECT_EQ(test::refusedCallLines(test::fileText(folder.path() / "errors.txt")), std::string(refusal) + "\n");
}

}  // namespace
}  // namespace letterwise
