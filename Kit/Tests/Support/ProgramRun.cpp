#include "Support/ProgramRun.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/TempDir.hpp"

extern char** environ;

namespace letterwise::test {

ProgramRun runProgram(const char* program, std::vector<std::string> arguments, std::vector<std::string> extra) {
  TempDir dir;
  const std::filesystem::path errors = dir.path() / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (auto& variable : extra) environment.push_back(variable);
  std::vector<char*> envp;
  // Later entries win: put them first.
  for (auto it = environment.rbegin(); it != environment.rend(); ++it) envp.push_back(it->data());
  envp.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  ProgramRun finished;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return finished;
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(errors, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  finished.standardError = text.str();
  return finished;
}

}  // namespace letterwise::test
