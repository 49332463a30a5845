// Listing a large mbox through the parse client as a mailbox window does: the sources built,
// then every listed message summarised in batches of the limits' batch size through a service
// host in this process. The mbox holds 100,000 messages of about 2 KB, generated in a
// temporary folder when the benchmark starts (never kept); the standard limits list the first
// 50,000 of them.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "ListingMbox.hpp"

namespace {

using namespace letterwise;

const bench::ListingMbox& largeMbox() { return bench::listingMbox(); }

void BM_ListMboxThroughClient(benchmark::State& state) {
  const auto& path = largeMbox().path();
  const MailboxLimits limits = MailboxLimits::standard();
  std::size_t rows = 0;
  for (auto _ : state) {
    BuiltSource built = SourceBuilder::build(path, false, limits);
    ManualMainQueue mainQueue;
    auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), limits, nullptr,
                                                   [] { return Engines::make("native"); });
    ParseClient client(std::make_unique<InProcessParseTransport>(host), ParseClient::Timing::standard(), mainQueue);
    rows = 0;
    const ParseClient::Owner owner = ParseClient::newOwner();
    const auto batchSize = static_cast<std::size_t>(limits.summaryBatchSize);
    for (std::size_t first = 0; first < built.messages.size(); first += batchSize) {
      std::vector<MessageLocation> locations;
      for (std::size_t i = first; i < std::min(first + batchSize, built.messages.size()); ++i)
        locations.push_back(built.messages[i].location);
      client.summarize(std::move(locations), owner, [&rows](std::vector<MessageSummary> got) { rows += got.size(); });
    }
    if (!mainQueue.runUntil([&client] { return client.isIdle(); }, 600)) state.SkipWithError("did not finish");
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListMboxThroughClient)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
