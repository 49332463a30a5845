// letterwise-qlswitch: started by the application after it left an order in the group's shared
// folder; carries out at most that one order and ends. It reads no arguments and always exits
// with status 0: the application learns the outcome from the result file, or from hearing
// nothing.

#include <csignal>

#include "Helper.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"

int main() {
  const letterwise::Date startedAt = letterwise::systemNow();
  // A log copy to a standard error whose reader went away must not end the helper with a
  // signal; the tools it starts get the default back.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    letterwise::runTheWaitingRequest(startedAt);
  } catch (...) {
    // Nothing to tell anyone here: the application ends its wait by its time-out.
  }
  return 0;
}
