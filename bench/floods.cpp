// Hostile flood shapes at 2, 8 and 32 MB through both engines: a body of bare line feeds, a
// multipart message of tiny parts, one header folded over endless continuation lines, and an
// Outlook message whose compressed RTF body claims far more than it holds. Each run happens in
// a child process of its own, so its peak resident memory is its own; the child runs under a
// data limit and an alarm, so a shape that would take the machine down only ends the child.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"

namespace {

using namespace letterwise;

constexpr rlim_t childDataLimit = rlim_t{6} << 30;
// LW_FLOOD_SECONDS shortens the alarm for a quick look at shapes that are known to hang.
unsigned childSeconds() {
  const char* text = std::getenv("LW_FLOOD_SECONDS");
  return text && std::atoi(text) > 0 ? static_cast<unsigned>(std::atoi(text)) : 120;
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes lineFeeds(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: lines\r\n\r\n";
  text.append(size > text.size() ? size - text.size() : 0, '\n');
  return bytesOf(text);
}

Bytes tinyParts(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: parts\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  while (text.size() < size) text += "--b\r\n\r\nx\r\n";
  text += "--b--\r\n";
  return bytesOf(text);
}

Bytes foldedHeader(std::size_t size) {
  std::string text = "From: a@example.com\r\nSubject: folded";
  while (text.size() < size) text += "\r\n a";
  text += "\r\n\r\nbody\r\n";
  return bytesOf(text);
}

// A plain body beside a compressed RTF body whose header claims 4 GiB less one byte and whose
// data is a long run of one back-reference after another.
Bytes rtfBomb(std::size_t size) {
  Bytes compressed = test::compressedRtfRepeating(size);
  test::MsgPart message;
  message.unicode(0x0037, "bomb").unicode(0x1000, "the plain body").binary(0x1009, compressed);
  return test::buildMsg(message);
}

struct Shape {
  const char* name;
  Bytes (*make)(std::size_t);
  MailFormat format;
  const char* filename;
};

const Shape shapes[] = {
    {"lines", lineFeeds, MailFormat::eml, "lines.eml"},
    {"parts", tinyParts, MailFormat::eml, "parts.eml"},
    {"folded", foldedHeader, MailFormat::eml, "folded.eml"},
    {"rtf", rtfBomb, MailFormat::msg, "rtf.msg"},
};

struct ChildResult {
  double milliseconds = 0;
  double peakMB = 0;
  int outcome = 0;  // 0 parsed, 1 refused with a sentence
};

// Runs one parse in a child; false when the child died (signal, alarm, out of memory).
bool runInChild(const Shape& shape, std::size_t size, const char* engineName, ChildResult& result, std::string& how) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    rlimit limit{childDataLimit, childDataLimit};
    setrlimit(RLIMIT_DATA, &limit);
    alarm(childSeconds());
    Bytes input = shape.make(size);
    ChildResult out;
    auto engine = Engines::make(std::string(engineName));
    const auto start = std::chrono::steady_clock::now();
    try {
      benchmark::DoNotOptimize(engine->parse(input, shape.filename, shape.format));
    } catch (const std::exception&) {
      out.outcome = 1;
    }
    out.milliseconds = ProcessMetrics::milliseconds(start);
    out.peakMB = static_cast<double>(ProcessMetrics::peakFootprintBytes()) / 1e6;
    [[maybe_unused]] auto written = write(pipeEnds[1], &out, sizeof out);
    _exit(0);
  }
  close(pipeEnds[1]);
  const bool read = ::read(pipeEnds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) how = WTERMSIG(status) == SIGALRM ? "over the time limit" : strsignal(WTERMSIG(status));
  return read;
}

void BM_Flood(benchmark::State& state, const Shape& shape, const char* engineName) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  for (auto _ : state) {
    ChildResult result;
    std::string how = "died";
    if (!runInChild(shape, size, engineName, result, how)) {
      state.SkipWithError(("child " + how).c_str());
      return;
    }
    state.SetIterationTime(result.milliseconds / 1000);
    state.counters["peakRSS_MB"] = result.peakMB;
    state.counters["refused"] = result.outcome;
  }
}

void registerAll() {
  for (const Shape& shape : shapes)
    for (const char* engine : {"jsc", "native"})
      benchmark::RegisterBenchmark((std::string("Flood/") + shape.name + "/" + engine).c_str(),
                                   [&shape, engine](benchmark::State& state) { BM_Flood(state, shape, engine); })
          ->Arg(2)
          ->Arg(8)
          ->Arg(32)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
}

const int registered = (registerAll(), 0);

}  // namespace
