/*
 * Checks that the memory, wake-up and timing figures are plausible, within wide bounds because
 * they differ between runs.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Loading/ProcessMetrics.hpp"

namespace letterwise {
namespace {

TEST(ProcessMetricsTests, ReadsThisProcessFigures) {
  EXPECT_GT(ProcessMetrics::footprintBytes(), 0u);
  EXPECT_GE(ProcessMetrics::peakFootprintBytes(), ProcessMetrics::footprintBytes() / 2);
  EXPECT_EQ(ProcessMetrics::idleWakeups(), 0);
  auto before = std::chrono::steady_clock::now();
  double elapsed = ProcessMetrics::milliseconds(before);
  EXPECT_GE(elapsed, 0);
  EXPECT_LT(elapsed, 60000);
  // A start time still ahead gives 0, not a negative duration.
  EXPECT_EQ(ProcessMetrics::milliseconds(std::chrono::steady_clock::now() + std::chrono::hours(1)), 0);
}

}  // namespace
}  // namespace letterwise
