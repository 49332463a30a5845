// What confining a process costs: a child forked, confined (the allow-list built and loaded,
// Landlock applied, the log line written) and ended, against a child forked and ended alone.
// The difference is what every confined program pays once, before it reads its file.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Confinement/Sandbox.hpp"

namespace {

using namespace letterwise;

// The child's exit status, or -1.
int forkAndWait(bool confine) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (confine) {
      try {
        Sandbox::confine({"/dev/urandom"});
      } catch (...) {
        ::_exit(2);
      }
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void run(benchmark::State& state, bool confine) {
  Logger::setSink([](const LogRecord&) {});
  for (auto _ : state) {
    if (forkAndWait(confine) != 0) {
      state.SkipWithError("the child did not end well");
      break;
    }
  }
  Logger::setSink({});
}

void BM_ForkedChildAlone(benchmark::State& state) { run(state, false); }
void BM_ForkedChildConfined(benchmark::State& state) { run(state, true); }

}  // namespace

BENCHMARK(BM_ForkedChildAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ForkedChildConfined)->Unit(benchmark::kMicrosecond)->UseRealTime();
