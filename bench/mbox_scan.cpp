// Mailbox scanning speed: a 1 GiB mbox of 100,000 messages, generated in a temporary folder
// when the benchmark starts (never kept) and therefore in the page cache when it is scanned.
// For comparison on the same file: LW_BENCH_KEEP=1 keeps it and prints where it lies, then
// `grep -c '^From ' FILE`.
#include <benchmark/benchmark.h>

#include "LargeMbox.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"

namespace {

using namespace letterwise;
using bench::fileSize;
using bench::largeMbox;
using bench::messageCount;

void BM_ScanFile(benchmark::State& state) {
  const auto& path = largeMbox().path();
  std::size_t found = 0;
  for (auto _ : state) {
    MboxScanner::Result result = MboxScanner::scanFile(path, -1);
    found = result.ranges.size();
    benchmark::DoNotOptimize(result);
  }
  if (found != messageCount) state.SkipWithError("wrong message count");
  state.counters["messages"] = static_cast<double>(found);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(fileSize));
}
BENCHMARK(BM_ScanFile)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ScanFileUnderTheStandardLimit(benchmark::State& state) {
  const auto& path = largeMbox().path();
  for (auto _ : state) benchmark::DoNotOptimize(MboxScanner::scanFile(path, 50'000));
}
BENCHMARK(BM_ScanFileUnderTheStandardLimit)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Opening the file as the mailbox window does (what `letterwise sources` prints): the scan
// under the standard limit plus the nodes, locations and notice.
void BM_BuildSource(benchmark::State& state) {
  const auto& path = largeMbox().path();
  for (auto _ : state) benchmark::DoNotOptimize(SourceBuilder::build(path, false, MailboxLimits::standard()));
}
BENCHMARK(BM_BuildSource)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
