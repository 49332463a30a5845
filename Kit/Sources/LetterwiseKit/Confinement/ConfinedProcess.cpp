#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Confinement/Sandbox.hpp"

namespace letterwise::ConfinedProcess {
namespace {

bool confined = false;

}  // namespace

int run(const std::function<int()>& work, const std::vector<std::filesystem::path>& readable,
        Sandbox::Program program) {
  // Dates are shown in the user's time zone, which the system keeps in a file. ICU reads it
  // only when a date needs it, through a module loaded then: both stay readable.
  ::tzset();
  std::vector<std::filesystem::path> paths{"/dev/urandom"};
  paths.insert(paths.end(), readable.begin(), readable.end());
  const std::vector<std::filesystem::path> icu = ICUModule::files();
  paths.insert(paths.end(), icu.begin(), icu.end());
  leaveStandardInput();
  closeStrayDescriptors();
  Sandbox::confine(paths, program);
  closeLog();
  confined = true;
  // The C library finds the bounds of the main thread's stack in a file that is closed now,
  // and the script engine asks for them; another thread has them in hand.
  int status = 0;
  std::exception_ptr failure;
  std::thread([&] {
    try {
      status = work();
    } catch (...) {
      failure = std::current_exception();
    }
  }).join();
  if (failure) std::rethrow_exception(failure);
  return status;
}

void leaveStandardInput() {
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) throw PlatformError::posix(errno);
  // dup2 clears close-on-exec on the copy, as standard input keeps it.
  const bool moved = null == STDIN_FILENO || ::dup2(null, STDIN_FILENO) == STDIN_FILENO;
  const int error = errno;
  if (null != STDIN_FILENO) ::close(null);
  if (!moved) throw PlatformError::posix(error);
  // A terminal is opened for reading and writing, and standard output and error are usually
  // copies of standard input: what is typed could still be read through them, and a change of
  // their flags (non-blocking) would reach the shell's own. A description of the terminal's
  // own, for writing only, keeps the output where it was.
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY || !::isatty(fd)) continue;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int writing = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (writing < 0) throw PlatformError::posix(errno);
    const bool placed = ::dup2(writing, fd) == fd;
    const int placing = errno;
    ::close(writing);
    if (!placed) throw PlatformError::posix(placing);
  }
}

void closeStrayDescriptors(const std::vector<int>& keep) {
  // Everything this program opens is close-on-exec, and so is whatever the libraries it uses
  // open: a descriptor without the flag came from whoever started the program (a shell's
  // redirection, a file manager's or a terminal's leftover), or was placed on purpose and is
  // named in `keep`.
  std::vector<int> held;
  if (DIR* folder = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != own) held.push_back(static_cast<int>(fd));
    }
    ::closedir(folder);
  } else {
    // Without /proc (a minimal container): the descriptors a process usually may have.
    const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = STDERR_FILENO + 1; fd < most; ++fd) held.push_back(fd);
  }
  for (const int fd : held) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC) != 0) continue;
    if (std::find(keep.begin(), keep.end(), fd) != keep.end()) continue;
    ::close(fd);
  }
}

void closeLog() { closeSystemLog(); }

void end(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  if (confined) ::_exit(status);
  std::exit(status);
}

}  // namespace letterwise::ConfinedProcess
