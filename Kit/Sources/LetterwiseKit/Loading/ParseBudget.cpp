#include "LetterwiseKit/Loading/ParseBudget.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#include "LetterwiseKit/Confinement/MappedFile.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::ParseBudget {
namespace {

// The sanitizers' own allocators and shadow memory count against the limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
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

void writeAll(const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    ssize_t got = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (got <= 0) break;
    written += static_cast<std::size_t>(got);
  }
}

constexpr int caught[] = {SIGABRT, SIGILL, SIGTRAP, SIGBUS};

// What each signal did before ours, for the faults that are not ours to explain.
struct sigaction before[NSIG];

void onFault(int signal, siginfo_t* info, void* context);

bool isOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onFault;
}

// A bus error in the file being read is another program cutting it short: said, and the
// process ends as a stopped reader. Any other fault (a library or font replaced under the
// process, a crash in a reader) is the crash it is: the stopped problem is said, then the
// signal goes to the handler before ours, or ends the process by default with its core.
void onFault(int signal, siginfo_t* info, void* context) {
  if (signal == SIGBUS && MappedFile::holds(info->si_addr)) {
    writeAll(cutShortText());
    ::_exit(1);
  }
  if (signal != SIGBUS) writeAll(crashText());
  const struct sigaction& previous = before[signal];
  ::sigaction(signal, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  // A fault the processor raised happens again on return, now by default, where it happened;
  // one sent (abort, a trap instruction, which the processor does not repeat) is sent again.
  const bool repeats = (signal == SIGBUS || signal == SIGILL) && info->si_code > 0;
  if (!repeats) ::raise(signal);
}

// Each thread that reads gets a stack of its own for the handler; one a thread has already
// stays (the sanitizers give every thread theirs and free it as the thread ends).
struct AlternateStack {
  std::unique_ptr<char[]> bytes;
  ~AlternateStack() {
    if (!bytes) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
};

void giveThisThreadAnAlternateStack() {
  thread_local AlternateStack alternate;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  constexpr std::size_t size = 64 * 1024;
  // Left unfilled: its pages are taken in only if a crash ever runs on it.
  alternate.bytes = std::make_unique_for_overwrite<char[]>(size);
  stack_t stack{};
  stack.ss_sp = alternate.bytes.get();
  stack.ss_size = size;
  ::sigaltstack(&stack, nullptr);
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
  // The handler runs on a stack of its own: a crash may come from a stack that is used up.
  giveThisThreadAnAlternateStack();
  struct sigaction action {};
  action.sa_sigaction = onFault;
  // Not held back while it runs, so that a signal sent again ends the process at once.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (const int signal : caught) {
    struct sigaction previous {};
    if (::sigaction(signal, &action, &previous) == 0 && !isOurs(previous)) before[signal] = previous;
  }
}

}  // namespace letterwise::ParseBudget
