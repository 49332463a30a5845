// The mailbox window's model over a large mbox: the whole listing until the model goes idle
// through a parse service host in this process; the model's own share of it with a client
// that answers at once (adopting the rows, every batch filled, and the list read at the end);
// and one search keystroke over the summarised rows in each sort order. The mbox
// holds 100,000 messages of about 2 KB, generated in a temporary folder when the benchmark
// starts (never kept); the limits are raised so that every one of them is listed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "InstantClient.hpp"
#include "ListingMbox.hpp"

namespace {

using namespace letterwise;

constexpr std::int64_t messageCount = bench::listingMessageCount;

const bench::ListingMbox& largeMbox() { return bench::listingMbox(); }

MailboxLimits everyMessage() {
  MailboxLimits limits = MailboxLimits::standard();
  limits.maxMessagesPerSource = messageCount;
  return limits;
}

// A main queue that notes when work arrives from another thread: the built source coming
// back to be adopted.
class WatchedMainQueue final : public MainQueue {
 public:
  void async(Task task) override {
    if (!inner.isCurrent()) arrived = true;
    inner.async(std::move(task));
  }
  std::shared_ptr<DelayedTask> after(double seconds, Task task) override {
    return inner.after(seconds, std::move(task));
  }
  bool isCurrent() const override { return inner.isCurrent(); }

  ManualMainQueue inner;
  std::atomic<bool> arrived{false};
};

// Summaries made up front and handed out in turn, so that making them is not timed.
std::function<MessageSummary(std::size_t)> summariesUpFront() {
  std::vector<MessageSummary> summaries;
  for (std::int64_t i = 0; i < messageCount; ++i) {
    MessageSummary summary;
    std::string n = std::to_string(i);
    summary.subject = "Message number " + n;
    summary.from = MailAddress{"Sender " + n, "sender" + n + "@example.com"};
    summary.to = {MailAddress{std::nullopt, "reader@example.com"}};
    summary.date = Date{1'700'000'000.0 + static_cast<double>((i * 7919) % messageCount) * 60};
    summary.hasAttachments = true;
    summaries.push_back(std::move(summary));
  }
  return [summaries = std::move(summaries)](std::size_t i) { return summaries[i % summaries.size()]; };
}

// Adds the mbox and pumps until the model goes idle; false when it did not in time.
bool listAll(MailboxModel& model, ManualMainQueue& mainQueue) {
  bool idle = false;
  model.onIdle = [&idle] { idle = true; };
  model.add({largeMbox().path()}, false);
  return mainQueue.runUntil([&idle] { return idle; }, 600);
}

void BM_ModelListsThroughInProcessService(benchmark::State& state) {
  locale::setCurrent("en_US");
  MailboxLimits limits = MailboxLimits::standard();
  limits.maxMessagesPerSource = state.range(0);
  largeMbox();
  std::size_t rows = 0;
  for (auto _ : state) {
    ManualMainQueue mainQueue;
    auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), limits, nullptr,
                                                   [] { return Engines::make("native"); });
    ParseClient client(std::make_unique<InProcessParseTransport>(host), ParseClient::Timing::standard(), mainQueue);
    auto model = MailboxModel::make(client, mainQueue, limits);
    if (!listAll(*model, mainQueue)) state.SkipWithError("did not finish");
    rows = model->visible().size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ModelListsThroughInProcessService)
    ->Arg(50'000)
    ->Arg(messageCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

void BM_ModelOwnShareWithInstantClient(benchmark::State& state) {
  locale::setCurrent("en_US");
  largeMbox();
  std::int64_t fills = 0;
  for (auto _ : state) {
    WatchedMainQueue mainQueue;
    bench::InstantClient client(mainQueue, summariesUpFront());
    auto model = MailboxModel::make(client, mainQueue, everyMessage());
    bool idle = false;
    std::int64_t rowsReports = 0;
    model->onIdle = [&idle] { idle = true; };
    model->onChange = [&rowsReports](const MailboxModel::Change& change) {
      if (change.kind == MailboxModel::Change::Kind::rows) ++rowsReports;
    };
    model->add({largeMbox().path()}, false);
    // The build is not the model's share: the clock starts when the built source is back.
    while (!mainQueue.arrived) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto start = std::chrono::steady_clock::now();
    if (!mainQueue.inner.runUntil([&idle] { return idle; }, 600)) state.SkipWithError("did not finish");
    benchmark::DoNotOptimize(model->visible().size());  // the list as it is shown at the end
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    fills = rowsReports;
  }
  state.counters["refilters"] = static_cast<double>(fills);
}
BENCHMARK(BM_ModelOwnShareWithInstantClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// An mbox of `count` messages of a few header lines each, made once per count: rows are what
// the model's share grows with, not bytes.
struct RowsMboxes {
  RowsMboxes() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-bench-rows-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
  }
  ~RowsMboxes() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::map<std::int64_t, std::filesystem::path> made;
};

const std::filesystem::path& rowsMbox(std::int64_t count) {
  static RowsMboxes mboxes;
  auto& path = mboxes.made[count];
  if (path.empty()) {
    path = mboxes.dir / ("rows-" + std::to_string(count) + ".mbox");
    std::ofstream out(path, std::ios::binary);
    for (std::int64_t i = 0; i < count; ++i)
      out << "From a@example.com Mon Jan 15 10:00:00 2024\nSubject: " << i << "\n\nbody\n\n";
  }
  return path;
}

// The main thread's processor time so far: on a shared machine the wall clock also counts
// other programs' turns.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The model's own share against its rows (50,000 and ten times as many), the list read once
// the model goes idle as `letterwise list` reads it: every batch of summaries is merged into
// the order and the list, so ten times the rows should cost about ten times the time.
// With state.range(1) set, the list is read after every batch, as the window reads it.
void BM_ModelOwnShareByRows(benchmark::State& state) {
  locale::setCurrent("en_US");
  const bool readEachBatch = state.range(1) != 0;
  const std::int64_t count = state.range(0);
  const auto& path = rowsMbox(count);
  MailboxLimits limits = MailboxLimits::standard();
  limits.maxMessagesPerSource = count;
  const auto summaries = summariesUpFront();
  for (auto _ : state) {
    WatchedMainQueue mainQueue;
    bench::InstantClient client(mainQueue, summaries);
    auto model = MailboxModel::make(client, mainQueue, limits);
    bool idle = false;
    model->onIdle = [&idle] { idle = true; };
    std::size_t shown = 0;
    if (readEachBatch)
      model->onChange = [&model, &shown](const MailboxModel::Change& change) {
        if (change.kind == MailboxModel::Change::Kind::rows) shown = model->visible().size();
      };
    model->add({path}, false);
    while (!mainQueue.arrived) std::this_thread::sleep_for(std::chrono::microseconds(200));
    auto start = std::chrono::steady_clock::now();
    const double startCPU = threadSeconds();
    if (!mainQueue.inner.runUntil([&idle] { return idle; }, 600)) state.SkipWithError("did not finish");
    const auto rows = model->visible().size();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.counters["thread_cpu_ms"] = (threadSeconds() - startCPU) * 1000;
    state.counters["rows"] = static_cast<double>(rows);
    benchmark::DoNotOptimize(shown);
  }
}
BENCHMARK(BM_ModelOwnShareByRows)
    ->ArgNames({"rows", "read_each_batch"})
    ->Args({50'000, 0})
    ->Args({500'000, 0})
    ->Args({50'000, 1})
    ->Args({500'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_SearchKeystroke(benchmark::State& state) {
  locale::setCurrent("en_US");
  largeMbox();
  ManualMainQueue mainQueue;
  bench::InstantClient client(mainQueue, summariesUpFront());
  auto model = MailboxModel::make(client, mainQueue, everyMessage());
  if (!listAll(*model, mainQueue)) state.SkipWithError("did not finish");
  const auto sort = static_cast<MailboxModel::SortKey>(state.range(0));
  model->setSort(sort);
  state.SetLabel(std::string(toString(sort)));
  // Typing on in one word and taking a letter back: every keystroke lists anew.
  const std::string queries[] = {"sender 12", "sender 123"};
  std::size_t turn = 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    model->setQuery(queries[turn++ % 2]);
    shown = model->visible().size();
  }
  state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_SearchKeystroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
