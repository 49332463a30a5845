#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"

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

// A command line of one optional switch and one path, in any order.
struct SwitchAndPath {
  bool switched = false;
  std::string path;
};
inline SwitchAndPath switchAndPath(const Arguments& arguments, std::string_view name, const std::string& usage) {
  SwitchAndPath parsed;
  bool havePath = false;
  for (const auto& argument : arguments) {
    if (argument == name) {
      parsed.switched = true;
    } else if (!havePath) {
      parsed.path = argument;
      havePath = true;
    } else {
      throw UsageError{usage};
    }
  }
  if (!havePath) throw UsageError{usage};
  return parsed;
}

// The notice lines that end a listing: each notice, then its details indented below them.
// A notice quotes the names of folders and files, which a stranger may have chosen: no line
// break, control or direction character of theirs reaches the terminal.
inline std::string noticeLines(const std::vector<std::string>& notices, const std::vector<std::string>& details) {
  std::string out;
  for (const auto& notice : notices) out += "notice: " + VisibleText::sentence(notice) + "\n";
  for (const auto& detail : details) out += "  " + VisibleText::sentence(detail) + "\n";
  return out;
}

int runDetect(const Arguments& arguments);
int runParse(const Arguments& arguments);
int runLoad(const Arguments& arguments);
int runSources(const Arguments& arguments);
int runList(const Arguments& arguments);
int runShow(const Arguments& arguments);
int runExport(const Arguments& arguments);
int runEmlApp(const Arguments& arguments);

}  // namespace letterwise::app
