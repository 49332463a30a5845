// Mailbox scanning speed: a 1 GiB mbox of 100,000 messages, generated in a temporary folder
// when the benchmark starts (never kept) and therefore in the page cache when it is scanned.
// For comparison on the same file: LW_BENCH_KEEP=1 keeps it and prints where it lies, then
// `grep -c '^From ' FILE`.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"

namespace {

using namespace letterwise;

constexpr std::size_t messageCount = 100'000;
constexpr std::size_t fileSize = std::size_t{1} << 30;

// One message of about `size` bytes: headers, a text body with a quoted "From " line, and
// base64 lines of 76 columns for the rest.
std::string message(std::size_t index, std::size_t size) {
  std::string text = "From sender" + std::to_string(index) + "@example.com Mon Jan 15 10:00:00 2024\n" +
                     "From: Sender <sender" + std::to_string(index) + "@example.com>\n"
                     "To: reader@example.com\nSubject: Message number " + std::to_string(index) +
                     "\nDate: Mon, 15 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                     "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                     "A line of the body, as people write them in a message.\n"
                     ">From the desk of the sender, a line that needed quoting.\n"
                     "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n";
  const std::string line = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n";
  while (text.size() + line.size() + 5 < size) text += line;
  text += "--b--\n";
  text.resize(size, '\n');
  return text;
}

class MboxFile {
 public:
  MboxFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-bench-mbox-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "large.mbox";
    std::ofstream out(path_, std::ios::binary);
    std::size_t each = fileSize / messageCount;
    for (std::size_t i = 0; i < messageCount; ++i) {
      std::size_t size = i + 1 == messageCount ? fileSize - each * (messageCount - 1) : each;
      std::string text = message(i, size);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    keep_ = std::getenv("LW_BENCH_KEEP") != nullptr;
    if (keep_) std::cerr << "mbox kept at " << path_ << "\n";
  }
  ~MboxFile() {
    if (!keep_) std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  bool keep_ = false;
};

const MboxFile& largeMbox() {
  static MboxFile file;
  return file;
}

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
