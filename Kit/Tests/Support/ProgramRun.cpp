/*
 * Starts programs with their output sent to files, waits for them and turns refused system calls
 * into test failures. Starting records each process id with its error file; the bounded wait takes
 * that record out again and searches the file. A lock guards the records and the set of programs
 * allowed to be refused, so tests may start and wait from several threads. The run-to-the-end
 * variant waits without a limit and leaves judging the error text to its caller.
 */
#include "Support/ProgramRun.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "Support/TempDir.hpp"

extern char** environ;

namespace letterwise::test {

namespace {

// Shells count the same way: a program killed by signal 9 gives 128 + 9 = 137.
int exitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// ThreadSanitizer runs a program and its confined children many times slower, and the wait is a
// guard against a hang, not a measure of speed: under it the guard is widened, never dropped.
#if defined(__SANITIZE_THREAD__)
constexpr double hangGuardScale = 10;
#else
constexpr double hangGuardScale = 1;
#endif

// What the confinement's handler writes under CI=true for each call it refuses.
constexpr std::string_view refusalSaid = "the confinement refused system call ";

// What the wait needs to know about a start; an empty path means there is no error file to search.
struct Started {
  std::filesystem::path errors;
  bool refusalsExpected = false;
};

std::mutex startedLock;
std::map<pid_t, Started> started;
std::set<std::filesystem::path> probing;

}  // namespace

// Must come before the program starts, because the set is consulted only at the start. Paths are
// made absolute and normalized so that different spellings match.
void expectRefusedCallsFrom(const std::filesystem::path& program) {
  const std::scoped_lock lock(startedLock);
  probing.insert(std::filesystem::absolute(program).lexically_normal());
}

std::string refusedCallLines(const std::string& errors) {
  std::string lines;
  std::istringstream in(errors);
  for (std::string line; std::getline(in, line);)
    if (line.find(refusalSaid) != std::string::npos) lines += line + "\n";
  return lines;
}

pid_t startProgram(const char* program, std::vector<std::string> arguments, const std::filesystem::path& errors,
                   std::vector<std::string> extra, const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  // These point into the strings of arguments, which must not change until the spawn is done.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
  // Lowest rank first: the offscreen default, then the inherited variables, then extra. A platform
  // set by the caller's environment thus beats the default.
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (auto& variable : extra) environment.push_back(variable);
  std::vector<char*> envp;
  // Later entries win: put them first.
  for (auto it = environment.rbegin(); it != environment.rend(); ++it) envp.push_back(it->data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  const std::scoped_lock lock(startedLock);
  // Assigning replaces a record left by an earlier process with the same id.
  started[pid] = {errors, probing.contains(std::filesystem::absolute(program).lexically_normal())};
  return pid;
}

std::optional<int> waitForProgram(pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * hangGuardScale);
  int status = 0;
  // Zero means still running. The process must be a child nobody has waited for yet, as a reaped
  // one never matches.
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The record is moved out under the lock, while reading the file and reporting happen without
  // it.
  Started run;
  {
    const std::scoped_lock lock(startedLock);
    if (const auto found = started.find(pid); found != started.end()) {
      run = found->second;
      started.erase(found);
    }
  }
  // A process started some other way has no record and is not searched.
  if (!run.errors.empty() && !run.refusalsExpected) {
    const std::string refused = refusedCallLines(fileText(run.errors));
    if (!refused.empty()) ADD_FAILURE() << "a confined process made a call no rule allows:\n" << refused;
  }
  return exitStatus(status);
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun runProgram(const char* program, std::vector<std::string> arguments, std::vector<std::string> extra) {
  TempDir dir;
  const std::filesystem::path errors = dir.path() / "stderr";
  // Hides the map of the same name; here it is the start time, so the measured span includes the
  // spawn.
  const auto started = std::chrono::steady_clock::now();
  ProgramRun finished;
  const pid_t pid = startProgram(program, std::move(arguments), errors, std::move(extra));
  // Nothing ran, so the status stays -1 and the time 0.
  if (pid < 0) return finished;
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  finished.status = exitStatus(status);
  // Has to be read before the return, when the temporary folder and this file go.
  finished.standardError = fileText(errors);
  return finished;
}

}  // namespace letterwise::test
