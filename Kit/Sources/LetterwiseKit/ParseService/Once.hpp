#pragma once

#include <functional>
#include <mutex>

namespace letterwise {

// The first of several racing answers wins: offering a value runs the completion with it if
// nothing was offered before, and drops it otherwise. The completion never runs under the
// lock, so it may offer again or block without harm.
template <class T>
class Once {
 public:
  explicit Once(std::function<void(T)> completion) : completion_(std::move(completion)) {}

  void offer(T value) {
    {
      std::lock_guard guard(lock_);
      if (done_) return;
      done_ = true;
    }
    auto completion = std::move(completion_);
    completion(std::move(value));
  }

 private:
  std::mutex lock_;
  bool done_ = false;
  std::function<void(T)> completion_;
};

}  // namespace letterwise
