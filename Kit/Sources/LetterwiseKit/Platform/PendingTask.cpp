#include "LetterwiseKit/Platform/PendingTask.hpp"

#include <algorithm>

namespace letterwise {

PendingTask::Clock::time_point PendingTask::deadlineAfter(double seconds) {
  auto now = Clock::now();
  if (!(seconds > 0)) return now;
  // Far beyond any wait the system asks for, and short of the clock's overflow.
  constexpr double longest = 100.0 * 365 * 24 * 3600;
  auto span = std::chrono::duration<double>(std::min(seconds, longest));
  return now + std::chrono::duration_cast<Clock::duration>(span);
}

}  // namespace letterwise
