#pragma once

// The helper's way of running the system's plug-in and Quick Look tools: only those two paths,
// matched exactly as written, each run to its end with one pipe for what it prints.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"

namespace letterwise {

class SystemTools : public QLSwitchToolRunning {
 public:
  // The tool paths this helper runs; nothing read at run time adds to them.
  static const std::set<std::string>& allowed();

  // Refuses any other path with status -1, without starting anything.
  QLSwitchToolRun run(const std::string& tool, const std::vector<std::string>& arguments) override;
};

// How one program run ended: `started` false when it could not be started (then status is -1
// and output says why).
struct ToolExit {
  bool started = false;
  std::int32_t status = -1;
  std::string output;
};

// Runs the program at `path` with `arguments` to its end: standard input from /dev/null,
// standard output and standard error into one pipe read to its end before the wait, and no
// other descriptor of ours inherited. The exit status, or the signal number when a signal
// ended it.
ToolExit runToEnd(const std::string& path, const std::vector<std::string>& arguments);

}  // namespace letterwise
