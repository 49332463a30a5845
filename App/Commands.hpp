#pragma once

#include <string>
#include <vector>

namespace letterwise::app {

// Exit statuses of the program.
inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// Thrown for a command line that cannot be run; main prints the usage after it.
struct UsageError {
  std::string sentence;
};

using Arguments = std::vector<std::string>;

int runDetect(const Arguments& arguments);
int runParse(const Arguments& arguments);
int runLoad(const Arguments& arguments);
int runSources(const Arguments& arguments);
int runList(const Arguments& arguments);
int runShow(const Arguments& arguments);
int runExport(const Arguments& arguments);

}  // namespace letterwise::app
