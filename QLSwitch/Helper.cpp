/*
 * Takes the waiting order from the group container, has a QLSwitchRunner perform it with
 * SystemTools, then posts the result signal. Without a container or a fresh order it logs that and
 * returns, with no signal. The process start time is passed both to take() and to perform(), so
 * both work from the same moment.
 */
#include "Helper.hpp"

#include <unistd.h>

#include <memory>

#include "LetterwiseKit/Platform/GroupContainer.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"
#include "SystemTools.hpp"

namespace letterwise {

const Logger& helperLog() {
  // Built on first use and then shared; the copy to standard error is switched on before any line
  // can be logged.
  static const Logger log = [] {
    Logger made("app.letterwise.qlswitch", "switch");
    made.setCopyToStandardError(true);
    return made;
  }();
  return log;
}

bool isSandboxed() { return false; }

void runTheWaitingRequest(Date startedAt) {
  const auto& log = helperLog();
  // The application made the folder when it left its order; without one there is no order.
  const auto place = groupContainer::place(QLSwitch::groupID);
  auto container = place ? groupContainer::existing(*place) : std::nullopt;
  if (!container) {
    log.error("no group container for %{public}s: no request can be read", QLSwitch::groupID);
    return;
  }
  auto order = QLSwitchOrderFile{container}.take(startedAt);
  if (!order) {
    log.notice("started with no fresh request: nothing to do");
    return;
  }
  const bool sandboxed = isSandboxed();
  // An order created at 100.0 s with a start at 100.25 s gives 250.0; the 1 in the call below sets
  // the single decimal.
  const double launchMilliseconds = (startedAt.secondsSince1970 - order->createdAt.secondsSince1970) * 1000.0;
  log.notice("request %{public}s id %{public}s: pid %d sandboxed=%{bool,public}d launch_ms=%{public}.*f",
             toString(order->request), order->id, ::getpid(), sandboxed, 1, launchMilliseconds);

  QLSwitchRunner runner{std::make_shared<SystemTools>(), container, sandboxed, systemNow};
  QLSwitchResult result = runner.perform(*order, startedAt);

  // After both writes of the result, whatever they and the order came to.
  groupContainer::postSignal(*container, QLSwitch::resultNotification);
  log.notice("result ok=%{bool,public}d id %{public}s: %{public}s", result.ok, order->id, result.message);
}

}  // namespace letterwise
