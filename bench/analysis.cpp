// Analysing one large message under the parse service's limits (none): 2,000 distinct
// links in the HTML body and 200 in the plain text, 500 header lines of which 100 are
// Received headers, and 50 attachments of 1 MB each, all hashed. The preview limits run
// beside it for comparison. Then a flood of links: a plain body of 10 MB of distinct bare
// addresses, one a line, under both limits.

#include <benchmark/benchmark.h>

#include <string>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"

namespace {

using namespace letterwise;

// Fills the sender, header evidence, both bodies and the attachments, so that one analysis meets
// every kind of load at once. The counts are fixed, which keeps runs under different limits
// comparable.
ParsedMessage largeMessage() {
  ParsedMessage message;
  // The display name mentions a domain other than the address's own, and the reply address set
  // below lies in yet another.
  message.from = MailAddress{"Shop paypal.com", "news@shop.example.com"};
  message.evidence = MessageEvidence{};
  auto& evidence = *message.evidence;
  // The counter stays below 100, so it is valid as the last part of an IPv4 address, and 10 + i %
  // 50 keeps the seconds at two digits, from 10 to 59.
  for (int i = 0; i < 100; ++i)
    evidence.headers.push_back({"Received", "from relay" + std::to_string(i) + ".example.net (relay.example.net [81.2.69." +
                                                std::to_string(i) + "]) by mx" + std::to_string(i) +
                                                ".example.org with ESMTPS id abc; Tue, 1 Dec 2026 10:00:" +
                                                std::to_string(10 + i % 50) + " +0000"});
  evidence.headers.push_back({"Authentication-Results", "mx0.example.org; spf=pass smtp.mailfrom=example.com; dkim=pass"});
  evidence.headers.push_back({"Date", "Tue, 1 Dec 2026 10:00:00 +0000"});
  // The total is what is fixed here: after 100 Received lines and the two above, 398 fillers
  // follow, named X-Filler-102 to X-Filler-499.
  while (evidence.headers.size() < 500)
    evidence.headers.push_back({"X-Filler-" + std::to_string(evidence.headers.size()), "some value of a header line"});
  evidence.replyTo = {{std::nullopt, "desk@other.example.org"}};

  std::string html = "<html><body>";
  // Each link has a host of its own, so work done once per host is not saved by repeats.
  for (int i = 0; i < 2000; ++i)
    html += "<p>Offer number " + std::to_string(i) + " <a href=\"https://shop" + std::to_string(i) +
            ".example.com/item?id=" + std::to_string(i) + "\">see item " + std::to_string(i) + "</a></p>\n";
  message.html = html + "</body></html>";
  std::string text;
  // These links share one host and differ only in their path, and none of them repeats a link of
  // the HTML body.
  for (int i = 0; i < 200; ++i) text += "Offer number " + std::to_string(i) + " https://shop.example.com/p/" + std::to_string(i) + "\n";
  message.text = text;

  Bytes content(1024 * 1024);
  // The multiplication spreads the index over the higher bits and the cast keeps eight of them:
  // index 0 gives 0, index 1 gives 324027, kept as 187.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  for (int i = 0; i < 50; ++i)
    evidence.attachments.push_back({"file" + std::to_string(i) + ".bin", "application/octet-stream",
                                    static_cast<std::int64_t>(content.size()), false, std::nullopt, content});
  return message;
}

// The message is built once before the loop, so its cost stays out of the timing.
void analyse(benchmark::State& state, const AnalysisLimits& limits) {
  const ParsedMessage message = largeMessage();
  for (auto _ : state) benchmark::DoNotOptimize(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, limits));
}

void analyseLargeMessageFull(benchmark::State& state) { analyse(state, AnalysisLimits::full); }
BENCHMARK(analyseLargeMessageFull)->Unit(benchmark::kMillisecond);

void analyseLargeMessagePreview(benchmark::State& state) { analyse(state, AnalysisLimits::preview); }
BENCHMARK(analyseLargeMessagePreview)->Unit(benchmark::kMillisecond);

// The counter makes every address distinct. Lines grow from 28 to 33 bytes with its digits, so
// about 321,000 of them pass 10 MiB.
ParsedMessage bareAddresses() {
  ParsedMessage message;
  message.evidence = MessageEvidence{};
  std::string text;
  for (std::size_t i = 0; text.size() < 10 * 1024 * 1024; ++i)
    text += "https://example.com/item/" + std::to_string(i) + "\r\n";
  message.text = std::move(text);
  return message;
}

void analyseFlood(benchmark::State& state, const AnalysisLimits& limits) {
  const ParsedMessage message = bareAddresses();
  for (auto _ : state)
    benchmark::DoNotOptimize(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, limits));
}

void analyseBareAddressesFull(benchmark::State& state) { analyseFlood(state, AnalysisLimits::full); }
// Wall-clock time is reported here, not the CPU time of the benchmark's thread.
BENCHMARK(analyseBareAddressesFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void analyseBareAddressesPreview(benchmark::State& state) { analyseFlood(state, AnalysisLimits::preview); }
BENCHMARK(analyseBareAddressesPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
