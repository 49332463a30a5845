#pragma once

#include <chrono>
#include <cstdint>

namespace letterwise::ProcessMetrics {

using Moment = std::chrono::steady_clock::time_point;

// The figures of the preview's log lines, read from /proc/self/status: the resident memory
// of this process and its peak. 0 stands for a figure that cannot be read.
std::uint64_t footprintBytes();
std::uint64_t peakFootprintBytes();
// Keeps this process's status file open, so that the figures can still be read once the
// process can open no path (a confined one). Call again after a fork: the file kept is that
// of the process that opened it.
void keepStatusOpen();
// Linux keeps no count of platform idle wake-ups per process: always 0.
std::int64_t idleWakeups();
// Milliseconds on the monotonic clock since `since`, with its fraction; 0 for a later moment.
double milliseconds(Moment since);

}  // namespace letterwise::ProcessMetrics
