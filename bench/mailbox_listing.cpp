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

namespace {

using namespace letterwise;

constexpr std::size_t messageCount = 100'000;

std::string message(std::size_t index) {
  std::string n = std::to_string(index);
  std::string text = "From sender" + n + "@example.com Mon Jan 15 10:00:00 2024\n" + "From: Sender " + n + " <sender" +
                     n + "@example.com>\nTo: reader@example.com\nSubject: Message number " + n +
                     "\nDate: Mon, 15 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                     "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                     "A line of the body, as people write them in a message.\n"
                     ">From the desk of the sender, a line that needed quoting.\n"
                     "--b\nContent-Type: application/octet-stream; name=a.bin\n"
                     "Content-Disposition: attachment; filename=a.bin\nContent-Transfer-Encoding: base64\n\n";
  for (int i = 0; i < 20; ++i) text += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n";
  return text + "--b--\n\n";
}

class MboxFile {
 public:
  MboxFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-bench-listing-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "large.mbox";
    std::ofstream out(path_, std::ios::binary);
    for (std::size_t i = 0; i < messageCount; ++i) out << message(i);
  }
  ~MboxFile() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

const MboxFile& largeMbox() {
  static MboxFile file;
  return file;
}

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
