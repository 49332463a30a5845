#include "LetterwiseKit/Loading/ParseBudget.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::ParseBudget {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool budgetApplies = false;
#else
constexpr bool budgetApplies = true;
#endif

// Written in advance: a handler may call nothing that allocates.
std::string& crashText() {
  static std::string text;
  return text;
}

// A mapped file faults where another program cut it short after it was mapped.
std::string& cutShortText() {
  static std::string text;
  return text;
}

void writeAndExit(int signal) {
  const std::string& text = signal == SIGBUS ? cutShortText() : crashText();
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t got = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (got <= 0) break;
    written += static_cast<std::size_t>(got);
  }
  ::_exit(1);
}

}  // namespace

bool apply() {
  if (!budgetApplies) return false;
  rlimit limit{};
  if (::getrlimit(RLIMIT_DATA, &limit) != 0) return false;
  const rlim_t wanted = static_cast<rlim_t>(dataBytes);
  limit.rlim_cur = limit.rlim_cur == RLIM_INFINITY ? wanted : std::min(limit.rlim_cur, wanted);
  if (limit.rlim_max != RLIM_INFINITY) limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
  return ::setrlimit(RLIMIT_DATA, &limit) == 0;
}

void reportCrashesAsStopped(const std::filesystem::path& path) {
  MessageProblem problem(MessageProblem::Kind::stopped,
                         path.filename().string() + ": reading it needed more than the " +
                             std::to_string(dataBytes >> 30) + " GiB of memory a parse may use, or its reader failed");
  UserMessage message = problem.userMessage();
  crashText() = message.summary() + "\n" + message.details + "\n";
  MessageProblem cutShort(MessageProblem::Kind::stopped,
                          path.filename().string() + ": another program made the file shorter while it was read");
  UserMessage cutShortMessage = cutShort.userMessage();
  cutShortText() = cutShortMessage.summary() + "\n" + cutShortMessage.details + "\n";
  // The handler runs on a stack of its own: a crash may come from a stack that is used up. A
  // thread that has one already keeps it: the sanitizers give every thread theirs and free it
  // as the thread ends, which they could not do with this one.
  static char alternateStack[64 * 1024];
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  action.sa_handler = writeAndExit;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGABRT, SIGILL, SIGTRAP, SIGBUS}) ::sigaction(signal, &action, nullptr);
}

}  // namespace letterwise::ParseBudget
