#include "LetterwiseKit/Platform/MainQueue.hpp"

#include <algorithm>

#include "LetterwiseKit/Platform/PendingTask.hpp"

namespace letterwise {

ManualMainQueue::ManualMainQueue() : thread_(std::this_thread::get_id()) {}

ManualMainQueue::~ManualMainQueue() {
  // Timers never run now; cancelling lets go of what their tasks hold.
  for (const auto& timer : timers_) timer->cancel();
}

// The wake is given under the lock: once the pumping thread can take the task, it may run it
// and destroy the queue, so the poster must be done with the queue by then.
void ManualMainQueue::async(Task task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wake_.notify_all();
}

std::shared_ptr<DelayedTask> ManualMainQueue::after(double seconds, Task task) {
  auto timer = std::make_shared<PendingTask>(PendingTask::deadlineAfter(seconds), std::move(task));
  {
    std::lock_guard lock(mutex_);
    timers_.push_back(timer);
    wake_.notify_all();
  }
  return timer;
}

bool ManualMainQueue::isCurrent() const { return std::this_thread::get_id() == thread_; }

Task ManualMainQueue::takeNext(std::chrono::steady_clock::time_point now) {
  if (!tasks_.empty()) {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    return task;
  }
  std::erase_if(timers_, [](const auto& timer) { return timer->isCancelled(); });
  auto first = std::min_element(timers_.begin(), timers_.end(),
                                [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
  if (first == timers_.end() || (*first)->deadline > now) return nullptr;
  auto timer = *first;
  timers_.erase(first);
  return [timer] { timer->run(); };
}

int ManualMainQueue::runPending() {
  int ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      task = takeNext(PendingTask::Clock::now());
    }
    if (!task) return ran;
    task();
    ++ran;
  }
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, double seconds) {
  auto end = PendingTask::deadlineAfter(seconds);
  for (;;) {
    runPending();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    auto now = PendingTask::Clock::now();
    if (now >= end) return false;
    if (!tasks_.empty()) continue;
    // Also wake now and then: `done` may turn on what another thread does without posting.
    auto wakeAt = std::min(end, now + std::chrono::milliseconds(10));
    for (const auto& timer : timers_) {
      if (!timer->isCancelled()) wakeAt = std::min(wakeAt, timer->deadline);
    }
    wake_.wait_until(lock, wakeAt);
  }
}

}  // namespace letterwise
