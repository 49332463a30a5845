#pragma once

// A one-shot timer on a thread of its own that ends the process when a request overruns. It
// must fire while the request's thread is stuck inside a parser, so it never waits on that
// thread: arming and disarming wait briefly on the watchdog's queue, never the other way.

#include <cstdint>
#include <functional>
#include <memory>

#include "LetterwiseKit/Platform/SerialQueue.hpp"

namespace letterwise {

class ProcessWatchdog {
 public:
  // The status a process ends with when its watchdog fires.
  static constexpr std::int32_t exitCode = 75;

  // With no action, firing ends the process at once with exitCode: no exit handlers, no
  // flushing, nothing that could wait on the stuck thread.
  explicit ProcessWatchdog(std::function<void()> fire = {});
  ~ProcessWatchdog();
  ProcessWatchdog(const ProcessWatchdog&) = delete;
  ProcessWatchdog& operator=(const ProcessWatchdog&) = delete;

  // Replaces any running timer with one that fires `seconds` from now; zero, less or not a
  // number leaves none running.
  void arm(double seconds);
  void disarm() { arm(0); }
  // True while a timer is kept, also once it has fired, until the next arm or disarm.
  bool isArmed();

  // A watchdog for a host inside the application: a runaway parse there must never end the
  // application, so firing does nothing.
  static std::unique_ptr<ProcessWatchdog> thatNeverExits();

 private:
  SerialQueue queue_{"app.letterwise.parse.watchdog"};
  std::shared_ptr<DelayedTask> timer_;  // read and written on queue_ only
  std::function<void()> fire_;
};

}  // namespace letterwise
