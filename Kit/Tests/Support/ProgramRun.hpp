#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace letterwise::test {

// How a program run to its end went: its exit status (128 + the signal when a signal ended
// it, -1 when it could not start), what it wrote to standard error, and how long it took.
struct ProgramRun {
  int status = -1;
  std::string standardError;
  double seconds = 0;
};

// Runs `program` with `arguments` under the offscreen Qt platform, with `extra` added to the
// environment (an entry there wins over the inherited one), and waits for it. Standard output
// goes nowhere.
ProgramRun runProgram(const char* program, std::vector<std::string> arguments, std::vector<std::string> extra = {});

// Starts `program` (a path, or a tool found on the search path) the same way without waiting:
// standard error goes to `errors`, standard output to `output`. The process id, or -1.
pid_t startProgram(const char* program, std::vector<std::string> arguments, const std::filesystem::path& errors,
                   std::vector<std::string> extra = {}, const std::filesystem::path& output = "/dev/null");

// The exit status of a started program, or none when it has not ended within `seconds`; it is
// then killed. A bound on a wait, not a measurement: ten times as long under ThreadSanitizer.
// A program that ended and whose standard error names a call its confinement refused (said
// under CI=true) fails the test: it made a call no rule foresaw, which would otherwise only
// fail quietly with EPERM.
std::optional<int> waitForProgram(pid_t pid, double seconds);

// Marks `program` as one that tries refused calls on purpose (it runs the probe engine), so
// that the refusals it names are what the test looks for, not a fault.
void expectRefusedCallsFrom(const std::filesystem::path& program);

// The lines of `errors` that name a call the confinement refused.
std::string refusedCallLines(const std::string& errors);

// A file's bytes; empty when it cannot be read.
std::string fileText(const std::filesystem::path& path);

}  // namespace letterwise::test
