#pragma once

// A serial queue with one dedicated thread, named after the queue's label, that runs posted
// work and due timers one at a time. Destroying the queue lets the work already posted run,
// drops timers not yet due, and joins the thread.

#include <memory>
#include <string>
#include <thread>

#include "LetterwiseKit/Platform/TaskQueue.hpp"

namespace letterwise {

class SerialQueue final : public TaskQueue {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void async(Task task) override;
  std::shared_ptr<DelayedTask> after(double seconds, Task task) override;
  bool isCurrent() const override;

  // Runs `task` on the queue and waits for it to end; an exception it throws is rethrown
  // here. Called on the queue itself, it runs the task at once instead of waiting for itself.
  void sync(const Task& task);

  const std::string& label() const { return label_; }

  // The thread name a label gives: the system keeps 15 bytes, and the end of a label
  // ("parse.requests") tells queues apart better than its common beginning.
  static std::string threadName(const std::string& label);

 private:
  struct State;

  std::string label_;
  // Shared with the thread, so that a queue let go by its own work can end safely after it.
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace letterwise
