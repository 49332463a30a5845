#pragma once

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

}  // namespace letterwise::test
