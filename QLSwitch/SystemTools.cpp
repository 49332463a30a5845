/*
 * Runs a permitted command-line tool to its end and returns its status and output.
 * SystemTools::run() looks the path up in allowed() and passes it to runToEnd(), which spawns the
 * tool with one pipe for both output streams, reads that pipe to its end and then collects the
 * exit status. The caller is blocked throughout.
 */
#include "SystemTools.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "Helper.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

extern char** environ;

namespace letterwise {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

// The code is a parameter because pipe2() leaves its error in errno, while posix_spawn() returns
// it.
ToolExit notStarted(int error) { return {false, -1, "could not start: " + std::generic_category().message(error)}; }

// posix_spawn's three parts, released whatever happens.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  // A copy would destroy the same actions and attributes twice.
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

ToolExit runToEnd(const std::string& path, const std::vector<std::string>& arguments) {
  int pipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the tool; the duplicates made on its
  // output streams lose that flag and survive.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return notStarted(errno);

  SpawnSetup setup;
  ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDOUT_FILENO);
  ::posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDERR_FILENO);
  ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
  // The tool starts with every signal at its default and none blocked, whatever ours are.
  sigset_t none;
  sigset_t all;
  ::sigemptyset(&none);
  ::sigfillset(&all);
  ::posix_spawnattr_setsigmask(&setup.attributes, &none);
  ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
  ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The pointers borrow from `path` and `arguments`, which outlive the spawn call; the list must
  // end with a null pointer.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  int error = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
  ::close(pipe[1]);
  if (error != 0) {
    ::close(pipe[0]);
    return notStarted(error);
  }

  Bytes captured;
  char buffer[16384];
  // End of file comes only once every write end is closed, which is why the parent closed its own
  // above. Reading comes before waitpid(), because a tool that filled the pipe would block while
  // the parent waited for it.
  for (;;) {
    ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    captured.insert(captured.end(), buffer, buffer + n);
  }
  ::close(pipe[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolExit exit;
  exit.started = true;
  // An exit code of 3 gives 3 and a kill by signal 9 gives 9, so the number alone does not tell
  // the two apart.
  exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  exit.output = QLSwitchToolRun::recordedOutput(captured);
  return exit;
}

const std::set<std::string>& SystemTools::allowed() {
  static const std::set<std::string> tools{std::string(QLSwitch::pluginkit), std::string(QLSwitch::qlmanage)};
  return tools;
}

QLSwitchToolRun SystemTools::run(const std::string& tool, const std::vector<std::string>& arguments) {
  QLSwitchToolRun run{tool, arguments, -1, "", std::nullopt};
  // The comparison is with the whole string; a refused tool keeps status -1 and nothing is
  // spawned.
  if (!allowed().contains(tool)) {
    run.output = "refused: not a tool this helper may run";
    return run;
  }
  ToolExit exit = runToEnd(tool, arguments);
  run.status = exit.status;
  run.output = std::move(exit.output);
  // A failed start is not logged here; its reason reaches the caller in `output`.
  if (exit.started)
    helperLog().notice("%{public}s %{public}s: exit %d %{public}s", tool, joined(arguments), run.status, run.output);
  return run;
}

}  // namespace letterwise
