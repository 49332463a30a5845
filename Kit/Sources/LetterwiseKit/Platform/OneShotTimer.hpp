#pragma once

#include <memory>

#include "LetterwiseKit/Platform/TaskQueue.hpp"

namespace letterwise {

// A timer that runs its action once on a queue when its time has come, unless it is
// cancelled or destroyed first. Owning it keeps the action scheduled; letting it go calls
// the action off.
class OneShotTimer {
 public:
  OneShotTimer(TaskQueue& queue, double seconds, Task action) : task_(queue.after(seconds, std::move(action))) {}
  ~OneShotTimer() { cancel(); }
  OneShotTimer(const OneShotTimer&) = delete;
  OneShotTimer& operator=(const OneShotTimer&) = delete;

  void cancel() {
    if (task_) task_->cancel();
  }

 private:
  std::shared_ptr<DelayedTask> task_;
};

}  // namespace letterwise
