// The preview of a large mailbox: the 1 GiB mbox of 100,000 messages in the page cache,
// scanned up to the standard limit with its first 200 rows summarised and its first
// message copied. Besides the time, two memory figures per run: how much the resident set
// grew at its peak while the preview was made, and how much it stayed grown while the
// preview is held.
#include <benchmark/benchmark.h>

#include <fstream>

#include "LargeMbox.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"

namespace {

using namespace letterwise;

// Sets the peak of the resident set back to the resident set now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double kibibytes(std::uint64_t after, std::uint64_t before) {
  return after > before ? static_cast<double>(after - before) / 1024.0 : 0.0;
}

void BM_MailboxPreviewMake(benchmark::State& state) {
  const auto& path = bench::largeMbox().path();
  const MailboxLimits limits = MailboxLimits::standard();
  double peakGrowth = 0;
  double heldGrowth = 0;
  std::size_t firstBytes = 0;
  std::int64_t total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    resetPeak();
    const std::uint64_t before = ProcessMetrics::footprintBytes();
    state.ResumeTiming();

    MailboxPreview preview = MailboxPreview::make(path, limits);

    state.PauseTiming();
    peakGrowth = std::max(peakGrowth, kibibytes(ProcessMetrics::peakFootprintBytes(), before));
    heldGrowth = std::max(heldGrowth, kibibytes(ProcessMetrics::footprintBytes(), before));
    firstBytes = preview.first ? preview.first->size() : 0;
    total = preview.total;
    benchmark::DoNotOptimize(preview);
    state.ResumeTiming();
  }
  if (total != limits.maxMessagesPerSource || firstBytes == 0) state.SkipWithError("wrong preview");
  state.counters["peak_rss_growth_KiB"] = peakGrowth;
  state.counters["held_rss_growth_KiB"] = heldGrowth;
  state.counters["first_message_KiB"] = static_cast<double>(firstBytes) / 1024.0;
}
BENCHMARK(BM_MailboxPreviewMake)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
