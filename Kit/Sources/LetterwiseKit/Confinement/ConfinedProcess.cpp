#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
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
