#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <string>
#include <thread>

#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/Confinement/ChildOutput.hpp"
#include "LetterwiseKit/Platform/InstallLayout.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

extern char** environ;

namespace letterwise {

struct ParseServiceLauncher::State {
  mutable std::mutex mutex;
  mutable std::condition_variable ended;
  int launches = 0;
  int running = 0;
  std::optional<int> lastExitStatus;
};

struct ParseServiceLauncher::Process {
  pid_t pid = -1;
  // The process itself, which a signal can reach even once its number is reaped and reused.
  int pidfd = -1;
  FrameSocket control{-1};
  Process() = default;
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  // Set by the thread that waits for the process; that thread holds nothing else of it, so
  // the control channel closes when the launcher lets it go.
  std::shared_ptr<std::atomic<bool>> exited = std::make_shared<std::atomic<bool>>(false);
};

namespace {

PlatformError cannotStart(const std::string& why) {
  return PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), 4099,
                                         "The parse service could not be started: " + why, nullptr});
}

int statusOf(int waited) {
  if (WIFEXITED(waited)) return WEXITSTATUS(waited);
  if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
  return -1;
}

}  // namespace

ParseServiceLauncher::ParseServiceLauncher(std::optional<std::filesystem::path> executable)
    : executable_(std::move(executable)), state_(std::make_shared<State>()) {}

ParseServiceLauncher::~ParseServiceLauncher() { stop(); }

ParseServiceLauncher::Process::~Process() {
  if (pidfd >= 0) ::close(pidfd);
}

void ParseServiceLauncher::stop() {
  std::lock_guard lock(spawnLock_);
  if (running_) {
    running_->control.shutdown();
    // The service ends as its channel does; one that does not, a reader taken over that holds
    // it up, is killed once it has had the time to.
    std::unique_lock stateLock(state_->mutex);
    if (!state_->ended.wait_for(stateLock, std::chrono::duration<double>(stopSeconds),
                                [exited = running_->exited] { return exited->load(); }) &&
        running_->pidfd >= 0)
      ::syscall(SYS_pidfd_send_signal, running_->pidfd, SIGKILL, nullptr, 0);
  }
  running_.reset();
}

void ParseServiceLauncher::kill() {
  std::lock_guard lock(spawnLock_);
  if (running_ && running_->pidfd >= 0) ::syscall(SYS_pidfd_send_signal, running_->pidfd, SIGKILL, nullptr, 0);
  running_.reset();
}

std::vector<std::filesystem::path> ParseServiceLauncher::candidates(const std::filesystem::path& running) {
  std::vector<std::filesystem::path> places;
  if (running.empty()) return places;
  places.push_back(running.parent_path() / programName);
  if (auto layout = InstallLayout::of(running)) places.push_back(layout->parseService());
  return places;
}

std::shared_ptr<ParseServiceLauncher> ParseServiceLauncher::forService(std::string_view serviceName) {
  if (serviceName != ParseServiceInterface::serviceName) return nullptr;
  static const std::shared_ptr<ParseServiceLauncher> shared = [] {
    std::optional<std::filesystem::path> found;
    for (const auto& place : candidates(runningExecutable())) {
      if (::access(place.c_str(), X_OK) == 0) {
        found = place;
        break;
      }
    }
    return std::make_shared<ParseServiceLauncher>(found);
  }();
  return shared;
}

void ParseServiceLauncher::spawn() {
  auto [ours, theirs] = FrameSocket::pair();
  // The child's end must land on the control descriptor; one already there would be kept
  // by the copy onto itself with its close-on-exec flag, so it moves first.
  if (theirs.fd() == controlDescriptor) {
    int moved = ::fcntl(theirs.fd(), F_DUPFD_CLOEXEC, controlDescriptor + 1);
    if (moved < 0) throw PlatformError::posix(errno);
    theirs = FrameSocket(moved);
  }
  // Its output is no part of the application's: nothing on 0 and 1, and its lines relayed.
  ChildOutput output;
  std::string path = executable_->string();
  char* arguments[] = {path.data(), nullptr};
  const pid_t parent = ::getpid();
  const int controlEnd = theirs.fd();

  auto process = std::make_shared<Process>();
  {
    std::lock_guard lock(state_->mutex);
    ++state_->launches;
    ++state_->running;
  }
  // The kernel sends a child its parent-death signal when the thread that forked it ends, not
  // the process: the thread that waits for the service starts it, and ends only once it has.
  std::promise<pid_t> started;
  std::future<pid_t> startedPid = started.get_future();
  std::thread([state = state_, exited = process->exited, started = std::move(started), &output, &path, &arguments,
               parent, controlEnd]() mutable {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only calls that are safe between fork and exec in a process with threads. A service
      // taken over that ignores every other signal still ends with whoever started it.
      if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
      if (!output.placeInChild() || ::dup2(controlEnd, controlDescriptor) != controlDescriptor) ::_exit(127);
      // Whatever else this process holds without close-on-exec (a library's descriptor) stays
      // here; the program closes the rest itself as it starts, on kernels without this call.
      ::close_range(controlDescriptor + 1, ~0U, CLOSE_RANGE_CLOEXEC);
      // The service starts with no signal blocked and every signal at its default, whatever
      // the thread that starts it had set: its parser relies on signals of its own.
      struct sigaction defaults {};
      defaults.sa_handler = SIG_DFL;
      for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &defaults, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execve(path.c_str(), arguments, environ);
      ::_exit(127);
    }
    const int forkError = errno;
    // Past this line the spawning thread's locals (but the promise, ours) are not to be touched.
    if (pid < 0) {
      started.set_exception(std::make_exception_ptr(PlatformError::posix(forkError)));
    } else {
      started.set_value(pid);
    }
    int waited = 0;
    pid_t done = -1;
    while (pid > 0) {
      done = ::waitpid(pid, &waited, 0);
      if (done >= 0 || errno != EINTR) break;
    }
    {
      std::lock_guard lock(state->mutex);
      state->lastExitStatus = pid > 0 && done == pid ? statusOf(waited) : -1;
      --state->running;
      // Under the mutex, so that a launcher waiting for this end cannot miss it.
      exited->store(true);
    }
    state->ended.notify_all();
  }).detach();
  pid_t pid = -1;
  try {
    pid = startedPid.get();
  } catch (const PlatformError& error) {
    throw cannotStart(error.info.localizedDescription);
  }
  // The process owns its end now; ours alone keeps the channel open, so its end is seen.
  theirs = FrameSocket(-1);
  // What it says once confined, having no log of its own then, is logged here.
  output.relay([](const std::string& line) {
    static const Logger log("app.letterwise.mac", "parser");
    log.notice("letterwise-parser said: %{public}s", line);
  });
  output.detach();

  process->pid = pid;
  process->pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  process->control = std::move(ours);
  awaitReady(*process);
  running_ = std::move(process);
}

void ParseServiceLauncher::awaitReady(const Process& process) {
  pollfd waiting{process.control.fd(), POLLIN, 0};
  int polled = 0;
  do {
    polled = ::poll(&waiting, 1, readySeconds * 1000);
  } while (polled < 0 && errno == EINTR);
  if (polled == 0) {
    ::kill(process.pid, SIGKILL);
    throw cannotStart("it was not ready within " + std::to_string(readySeconds) + " s");
  }
  std::optional<FrameSocket::Frame> frame;
  try {
    frame = process.control.receive();
  } catch (const PlatformError&) {
  }
  if (frame) {
    for (int fd : frame->descriptors) ::close(fd);
    return;
  }
  // Its end says more than the closed channel: wait a moment for it.
  std::unique_lock lock(state_->mutex);
  state_->ended.wait_for(lock, std::chrono::seconds(2), [&] { return process.exited->load(); });
  if (process.exited->load() && state_->lastExitStatus)
    throw cannotStart("it ended as it started, with status " + std::to_string(*state_->lastExitStatus));
  throw cannotStart("it ended as it started");
}

FrameSocket ParseServiceLauncher::connect(bool previousEnded) {
  if (!executable_) throw cannotStart("the parse service is missing from the app");
  std::lock_guard lock(spawnLock_);
  if (previousEnded && running_) {
    // A service that closed a connection while it lives on (a malformed message) is used
    // again after this wait; one that is ending is replaced.
    constexpr auto endingGrace = std::chrono::seconds(2);
    std::unique_lock stateLock(state_->mutex);
    state_->ended.wait_for(stateLock, endingGrace, [exited = running_->exited] { return exited->load(); });
  }
  for (int attempt = 0;; ++attempt) {
    if (!running_ || running_->exited->load()) spawn();
    auto [ours, theirs] = FrameSocket::pair();
    try {
      running_->control.send({}, {theirs.fd()});
      return std::move(ours);
    } catch (const PlatformError& error) {
      // The service ended since it was last seen; the next try starts a new one.
      running_.reset();
      if (attempt > 0) throw cannotStart(error.info.localizedDescription);
    }
  }
}

int ParseServiceLauncher::launches() const {
  std::lock_guard lock(state_->mutex);
  return state_->launches;
}

std::optional<int> ParseServiceLauncher::lastExitStatus() const {
  std::lock_guard lock(state_->mutex);
  return state_->lastExitStatus;
}

bool ParseServiceLauncher::waitForExit(double seconds) const {
  std::unique_lock lock(state_->mutex);
  return state_->ended.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return state_->running == 0; });
}

}  // namespace letterwise
