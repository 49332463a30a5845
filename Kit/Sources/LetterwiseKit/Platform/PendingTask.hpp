#pragma once

#include <atomic>
#include <chrono>

#include "LetterwiseKit/Platform/TaskQueue.hpp"

namespace letterwise {

// One task scheduled for a time, as the queues keep it. Its state moves once, from pending
// to running or to cancelled, so a cancel that wins is final and one that loses finds the
// task already started.
class PendingTask final : public DelayedTask {
 public:
  using Clock = std::chrono::steady_clock;

  PendingTask(Clock::time_point deadline, Task task) : deadline(deadline), task_(std::move(task)) {}

  // The deadline `seconds` from now on the monotonic clock; now for zero, less or not a number.
  static Clock::time_point deadlineAfter(double seconds);

  // A cancel that wins lets go of the task at once, and with it whatever the task holds
  // (which may be this very handle).
  void cancel() override {
    int expected = pending;
    if (state_.compare_exchange_strong(expected, cancelled)) task_ = nullptr;
  }
  bool isCancelled() const override { return state_.load() == cancelled; }

  // Runs the task unless it was cancelled, then lets go of it.
  void run() {
    int expected = pending;
    if (!state_.compare_exchange_strong(expected, running)) return;
    task_();
    task_ = nullptr;
  }

  const Clock::time_point deadline;

 private:
  enum : int { pending, running, cancelled };
  Task task_;
  std::atomic<int> state_{pending};
};

}  // namespace letterwise
