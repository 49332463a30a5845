// Parse speed of the engines on messages built here: a 20 MB message with base64
// attachments (the size a mailbox window meets), and a small one, warm (engine made once).
#include <benchmark/benchmark.h>

#include <string>

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Json/Base64.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"

namespace {

using namespace letterwise;

// Base64 wrapped at 76 columns, as mail programs write it.
std::string wrapped(const std::string& encoded) {
  std::string out;
  out.reserve(encoded.size() + encoded.size() / 38);
  // `append` stops at the end of the text, so the last line may be shorter than 76. It still gets
  // its line break, which the boundary after it relies on; empty input gives empty output.
  for (std::size_t at = 0; at < encoded.size(); at += 76) out.append(encoded, at, 76).append("\r\n");
  return out;
}

// Encodes one pseudo-random payload and repeats it in every attachment, so the parts differ only
// in name. Four parts of 3,750,000 bytes become 5,000,000 Base64 letters each, about 20 MB in all.
Bytes messageWithAttachments(std::size_t attachments, std::size_t bytesEach) {
  std::string text =
      "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: figures\r\n"
      "Date: Mon, 15 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n";
  for (int line = 0; line < 200; ++line) text += "A line of the body, as people write them in a message.\r\n";
  Bytes payload(bytesEach);
  std::uint32_t state = 12345;
  for (auto& byte : payload) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  std::string encoded = wrapped(base64Encode(payload));
  for (std::size_t i = 0; i < attachments; ++i) {
    text += "--b\r\nContent-Type: application/octet-stream; name=part" + std::to_string(i) +
            ".bin\r\nContent-Transfer-Encoding: base64\r\n\r\n" + encoded;
  }
  text += "--b--\r\n";
  return Bytes(text.begin(), text.end());
}

// Made at the first call and shared by the large and the small benchmark. Both fetch it before
// their timed loop, which keeps the engine's startup out of the parse times.
JSCMessageParser& scriptEngine() {
  static JSCMessageParser engine;
  return engine;
}

void BM_ScriptEngineLargeMessage(benchmark::State& state) {
  static const Bytes message = messageWithAttachments(4, 3'750'000);
  JSCMessageParser& engine = scriptEngine();
  engine.parse(message, "large.eml", MailFormat::eml);  // warm
  for (auto _ : state) benchmark::DoNotOptimize(engine.parse(message, "large.eml", MailFormat::eml));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
  state.counters["MB"] = static_cast<double>(message.size()) / 1e6;
  // No earlier value is subtracted, so this figure also contains the message and the engine, not
  // just what parsing added.
  state.counters["peakRSS_MB"] = static_cast<double>(ProcessMetrics::peakFootprintBytes()) / 1e6;
}
BENCHMARK(BM_ScriptEngineLargeMessage)->Unit(benchmark::kMillisecond)->Iterations(5);

// There is no untimed parse here as there is above: when this benchmark runs alone, the engine's
// first parse falls inside the timed loop.
void BM_ScriptEngineSmallMessage(benchmark::State& state) {
  static const Bytes message = messageWithAttachments(1, 20'000);
  JSCMessageParser& engine = scriptEngine();
  for (auto _ : state) benchmark::DoNotOptimize(engine.parse(message, "small.eml", MailFormat::eml));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_ScriptEngineSmallMessage)->Unit(benchmark::kMillisecond);

void BM_ScriptEngineStartup(benchmark::State& state) {
  for (auto _ : state) {
    // A new engine for every iteration, not the shared one, so the time covers making and
    // destroying it. The value of `startupMilliseconds` is only kept from being optimised away and
    // is not reported.
    JSCMessageParser engine;
    benchmark::DoNotOptimize(engine.startupMilliseconds());
  }
}
BENCHMARK(BM_ScriptEngineStartup)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
