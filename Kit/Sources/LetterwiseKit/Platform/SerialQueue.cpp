/*
 * Posted tasks and timers wait in a State that the queue object and its thread share under one
 * mutex. The thread loops in State::run: it takes tasks in the order they came, then looks at the
 * stop flag, then at the timer with the earliest deadline, and otherwise sleeps on the condition
 * variable. Tasks run with the mutex released, so they can post more work. The destructor sets the
 * flag and wakes the thread.
 */
#include "LetterwiseKit/Platform/SerialQueue.hpp"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "LetterwiseKit/Platform/PendingTask.hpp"

namespace letterwise {

struct SerialQueue::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  std::vector<std::shared_ptr<PendingTask>> timers;
  bool stopping = false;
  std::thread::id thread;

  static void run(const std::shared_ptr<State>& self);
};

void SerialQueue::State::run(const std::shared_ptr<State>& self) {
  std::unique_lock lock(self->mutex);
  for (;;) {
    if (!self->tasks.empty()) {
      Task task = std::move(self->tasks.front());
      self->tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;  // what it holds goes on this thread, outside the lock
      lock.lock();
      continue;
    }
    // Looked at only with no task left, so work posted before the stop, and work that it posts in
    // turn, still runs.
    if (self->stopping) {
      // Timers never run now; cancelling lets go of what their tasks hold, outside the lock.
      auto timers = std::move(self->timers);
      self->timers.clear();
      lock.unlock();
      for (const auto& timer : timers) timer->cancel();
      return;
    }
    std::erase_if(self->timers, [](const auto& timer) { return timer->isCancelled(); });
    auto first = std::min_element(self->timers.begin(), self->timers.end(),
                                  [](const auto& a, const auto& b) { return a->deadline < b->deadline; });
    if (first == self->timers.end()) {
      self->wake.wait(lock);
      continue;
    }
    if ((*first)->deadline > PendingTask::Clock::now()) {
      // A new task or timer notifies this wait, and the loop then chooses afresh, which also
      // covers a spurious wake-up.
      self->wake.wait_until(lock, (*first)->deadline);
      continue;
    }
    // This copy keeps the timer alive once it is out of the list.
    auto timer = *first;
    self->timers.erase(first);
    lock.unlock();
    timer->run();
    timer.reset();
    lock.lock();
  }
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<State>()) {
  // Held until the thread's id is stored: run() takes the same mutex first, so no task can find
  // isCurrent() false on its own queue.
  std::lock_guard lock(state_->mutex);
  // The thread names itself: naming another thread goes through a file under /proc, which a
  // confined process cannot write.
  thread_ = std::thread([state = state_, name = threadName(label_)] {
    pthread_setname_np(pthread_self(), name.c_str());
    State::run(state);
  });
  state_->thread = thread_.get_id();
}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // A thread cannot join itself; detached, it goes on with its own reference to the state.
  if (isCurrent()) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void SerialQueue::async(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
  }
  state_->wake.notify_all();
}

std::shared_ptr<DelayedTask> SerialQueue::after(double seconds, Task task) {
  auto timer = std::make_shared<PendingTask>(PendingTask::deadlineAfter(seconds), std::move(task));
  {
    std::lock_guard lock(state_->mutex);
    state_->timers.push_back(timer);
  }
  state_->wake.notify_all();
  return timer;
}

bool SerialQueue::isCurrent() const {
  std::lock_guard lock(state_->mutex);
  return state_->thread == std::this_thread::get_id();
}

void SerialQueue::sync(const Task& task) {
  if (isCurrent()) {
    task();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  async([&task, &done] {
    try {
      task();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

std::string SerialQueue::threadName(const std::string& label) {
  constexpr std::size_t kept = 15;
  if (label.size() <= kept) return label;
  std::size_t start = label.size() - kept;
  // "letterwise.parse.requests" has 25 bytes, so the tail starts at 10, on a dot, and becomes
  // "parse.requests". A tail without a usable dot stays cut inside a word.
  if (label[start - 1] != '.') {
    auto dot = label.find('.', start);
    if (dot != std::string::npos && dot + 1 < label.size()) start = dot + 1;
  }
  return label.substr(start);
}

}  // namespace letterwise
