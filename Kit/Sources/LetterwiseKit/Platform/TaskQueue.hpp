#pragma once

// Where work runs: serial queues with a thread each, and the main queue that the program's
// event loop (or a test's pump) drains. Work is a plain function; everything posted to one
// queue runs one item at a time, in the order posted.

#include <functional>
#include <memory>

namespace letterwise {

using Task = std::function<void()>;

// Work scheduled for later on a queue that can still be called off. Cancelling is safe from
// any thread; once cancel() has returned, the work will not start (if it had already started,
// it runs to its end).
class DelayedTask {
 public:
  virtual ~DelayedTask() = default;
  virtual void cancel() = 0;
  virtual bool isCancelled() const = 0;
};

class TaskQueue {
 public:
  virtual ~TaskQueue() = default;

  // Runs `task` on the queue, after everything posted before it. Callable from any thread.
  virtual void async(Task task) = 0;

  // Runs `task` on the queue once `seconds` have passed on the monotonic clock (at once for
  // zero or less), unless it is cancelled first.
  virtual std::shared_ptr<DelayedTask> after(double seconds, Task task) = 0;

  // True on the thread that runs the queue's work.
  virtual bool isCurrent() const = 0;
};

}  // namespace letterwise
