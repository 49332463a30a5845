#pragma once

#include "LetterwiseKit/Platform/MainQueue.hpp"

namespace letterwise {

// The main queue of a program: its work runs in the Qt event loop of the application's
// thread. A QCoreApplication (or a subclass) must exist while the queue is used.
class QtMainQueue final : public MainQueue {
 public:
  void async(Task task) override;
  std::shared_ptr<DelayedTask> after(double seconds, Task task) override;
  bool isCurrent() const override;
};

}  // namespace letterwise
