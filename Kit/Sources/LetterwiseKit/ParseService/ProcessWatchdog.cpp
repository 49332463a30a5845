/*
 * Keeps one timer that is set, cleared and looked at only in blocks run synchronously on the
 * watchdog's queue.
 */
#include "LetterwiseKit/ParseService/ProcessWatchdog.hpp"

#include <unistd.h>

namespace letterwise {

ProcessWatchdog::ProcessWatchdog(std::function<void()> fire) : fire_(std::move(fire)) {
  if (!fire_) fire_ = [] { ::_exit(exitCode); };
}

ProcessWatchdog::~ProcessWatchdog() { disarm(); }

void ProcessWatchdog::arm(double seconds) {
  queue_.sync([this, seconds] {
    if (timer_) timer_->cancel();
    timer_.reset();
    // Written as a negation because every comparison with NaN is false, so NaN also leaves no
    // timer.
    if (!(seconds > 0)) return;
    timer_ = queue_.after(seconds, [this] { fire_(); });
  });
}

bool ProcessWatchdog::isArmed() {
  bool armed = false;
  queue_.sync([this, &armed] { armed = timer_ != nullptr; });
  return armed;
}

std::unique_ptr<ProcessWatchdog> ProcessWatchdog::thatNeverExits() {
  return std::make_unique<ProcessWatchdog>([] {});
}

}  // namespace letterwise
