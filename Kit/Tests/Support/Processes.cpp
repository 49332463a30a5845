/*
 * Reads process state from the text files under /proc. Waiting for a child repeats a full scan
 * until a match shows up or time runs out, since a new process first bears its starter's name
 * until it executes its own program.
 */
#include "Support/Processes.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace letterwise::test {

namespace {

pid_t childNamed(pid_t parent, const std::string& name) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    std::string shortName;
    // Stays -1 for entries without a readable status file, so these match no real parent.
    pid_t parentOfIt = -1;
    while (std::getline(status, line)) {
      if (line.starts_with("Name:\t")) shortName = line.substr(6);
      if (line.starts_with("PPid:\t")) parentOfIt = std::stoi(line.substr(6));
    }
    // The kernel cuts names to 15 bytes, so the short name need only be a prefix:
    // letterwise-engine shows as letterwise-engi.
    if (parentOfIt == parent && !shortName.empty() && name.starts_with(shortName) && !isGone(parentOfIt))
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

}  // namespace

bool isGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!stat || !std::getline(stat, text)) return true;
  // The name stands in parentheses and may itself hold spaces or a parenthesis; the last one ends
  // it, and the state letter follows a space later.
  const std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

pid_t awaitChild(pid_t parent, const std::string& name, double patienceSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patienceSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pid_t found = childNamed(parent, name); found > 0) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace letterwise::test
