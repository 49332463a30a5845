// The preview of a large mailbox: the 1 GiB mbox of 100,000 messages in the page cache,
// scanned up to the standard limit with its first 200 rows summarised and its first
// message copied. Besides the time, what it costs in memory: the heap at its peak while the
// preview is made and the heap the preview holds afterwards (both on top of what was there
// before), and how far the first make raised the resident set at its peak, read before any
// freed memory could be reused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>

#include "HeapCount.hpp"
#include "LargeMbox.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"

namespace {

using namespace letterwise;

// Sets the peak of the resident set back to the resident set now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double kibibytes(std::int64_t bytes) { return static_cast<double>(std::max<std::int64_t>(bytes, 0)) / 1024.0; }

void BM_MailboxPreviewMake(benchmark::State& state) {
  const auto& path = bench::largeMbox().path();
  const MailboxLimits limits = MailboxLimits::standard();

  // Once in the process, untimed, before any later run can reuse what it freed: the
  // resident set's growth while a first preview is made.
  static const std::int64_t residentPeak = [&] {
    resetPeak();
    const auto before = static_cast<std::int64_t>(ProcessMetrics::footprintBytes());
    MailboxPreview preview = MailboxPreview::make(path, limits);
    benchmark::DoNotOptimize(preview);
    return static_cast<std::int64_t>(ProcessMetrics::peakFootprintBytes()) - before;
  }();

  std::int64_t peakHeap = 0;
  std::int64_t heldHeap = 0;
  std::size_t firstBytes = 0;
  std::int64_t total = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::heapNow.load();
    std::optional<MailboxPreview> preview;
    peakHeap = std::max(peakHeap, bench::peakHeapOf([&] { preview = MailboxPreview::make(path, limits); }));
    state.PauseTiming();
    heldHeap = bench::heapNow.load() - before;
    firstBytes = preview->first ? preview->first->size() : 0;
    total = preview->total;
    preview.reset();
    state.ResumeTiming();
  }
  if (total != limits.maxMessagesPerSource || firstBytes == 0) state.SkipWithError("wrong preview");
  state.counters["first_message_KiB"] = kibibytes(static_cast<std::int64_t>(firstBytes));
  state.counters["peak_heap_KiB"] = kibibytes(peakHeap);
  state.counters["held_heap_KiB"] = kibibytes(heldHeap);
  state.counters["first_make_peak_rss_growth_KiB"] = kibibytes(residentPeak);
}
BENCHMARK(BM_MailboxPreviewMake)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
