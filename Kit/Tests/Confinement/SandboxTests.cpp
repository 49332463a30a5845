// What the confinement says it applied, and that it refuses to confine a process whose other
// threads would keep their file-system freedom. What it refuses once applied is tried by the
// probe in Confinement/, against the real programs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Confinement/Sandbox.hpp"

namespace letterwise {
namespace {

TEST(SandboxTests, TheLogLineSaysWhatTheKernelOfferedAndWhatWasApplied) {
  struct Case {
    Sandbox::Outcome outcome;
    std::string line;
  };
  const Case cases[] = {
      {{0, false, false, false, 90},
       "confined: the kernel offers no Landlock; applied a system-call allow-list of 90 calls, every other refused "
       "with EPERM"},
      {{3, true, false, false, 90},
       "confined: the kernel offers Landlock ABI 3; applied Landlock (file system) and a system-call allow-list of 90 "
       "calls, every other refused with EPERM"},
      {{7, true, true, true, 91},
       "confined: the kernel offers Landlock ABI 7; applied Landlock (file system, TCP bind and connect, abstract Unix "
       "sockets and signals scoped) and a system-call allow-list of 91 calls, every other refused with EPERM"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sandbox::describe(c.outcome), c.line);
}

// Run in a fresh copy of the test program: confining this one would end every test after it.
TEST(SandboxTests, AProcessWithAnotherThreadRunningIsNotConfined) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::thread waiting([] { std::this_thread::sleep_for(std::chrono::seconds(2)); });
        try {
          Sandbox::confine();
        } catch (const PlatformError& error) {
          waiting.detach();
          // A failure of the system's, said as the system says it, not the file layer's.
          const bool posix = error.info.domain == PlatformErrorInfo::posixDomain && error.info.code == EBUSY;
          std::_Exit(posix ? 3 : 4);
        }
        waiting.detach();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace letterwise
