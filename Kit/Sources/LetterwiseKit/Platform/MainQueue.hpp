#pragma once

// The main queue: where the models' state, the client's bookkeeping and the transports'
// time-outs live. A program drives it with Qt's event loop (QtMainQueue); a test drives it
// with ManualMainQueue's pump. Models are given the one they run on.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "LetterwiseKit/Platform/TaskQueue.hpp"

namespace letterwise {

class PendingTask;

class MainQueue : public TaskQueue {};

// A main queue that runs only when pumped, on the thread that made it: what tests use.
// Posting and scheduling are safe from any thread.
class ManualMainQueue final : public MainQueue {
 public:
  ManualMainQueue();
  ~ManualMainQueue() override;

  void async(Task task) override;
  std::shared_ptr<DelayedTask> after(double seconds, Task task) override;
  bool isCurrent() const override;

  // Runs what is posted and what is due now, including what that work posts in turn.
  // Returns how many tasks ran.
  int runPending();

  // Pumps, sleeping while nothing is due, until `done` holds or `seconds` have passed.
  // True when `done` held.
  bool runUntil(const std::function<bool()>& done, double seconds);

 private:
  // The next task to run now, or none; the lock is held.
  Task takeNext(std::chrono::steady_clock::time_point now);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::vector<std::shared_ptr<PendingTask>> timers_;
  std::thread::id thread_;
};

}  // namespace letterwise
