// Host-name work on hostile input: a host of 1,000 non-ASCII labels, one 64 KB label of
// distinct code points, and the domain mentions of a long display text.

#include <benchmark/benchmark.h>

#include <string>

#include "LetterwiseKit/Analysis/Links/DomainMentions.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Analysis/Links/Punycode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace {

// Each label mixes ASCII, an accented Latin letter and two Chinese characters, 14 bytes in UTF-8
// with its dot; only the last label is plain ASCII.
void asciiFormOfThousandLabels(benchmark::State& state) {
  std::string host;
  for (int i = 0; i < 1000; ++i) host += "b\u00FCcher\u4E2D\u6587.";
  host += "example";
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Domains::asciiForm(host));
}
BENCHMARK(asciiFormOfThousandLabels)->Unit(benchmark::kMillisecond);

void encodeSixtyFourKilobyteLabel(benchmark::State& state) {
  std::u32string label;
  // Each code point from U+4E00 on takes three bytes in UTF-8, hence the factor. The loop ends at
  // U+A355, well below the surrogates, so every value can be encoded.
  for (char32_t c = 0x4E00; label.size() * 3 < 64 * 1024; ++c) label += c;  // about 21,800 distinct code points
  const std::string text = letterwise::codePointsToUtf8(label);
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Punycode::encode(text));
}
BENCHMARK(encodeSixtyFourKilobyteLabel)->Unit(benchmark::kMillisecond);

void decodeSixtyFourKilobytes(benchmark::State& state) {
  // With no hyphen there is no literal part, and in Punycode the digit a is zero, so each letter
  // stands for one inserted code point.
  const std::string text(64 * 1024, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Punycode::decode(text));
}
BENCHMARK(decodeSixtyFourKilobytes)->Unit(benchmark::kMicrosecond);

void unicodeFormOfThousandLabels(benchmark::State& state) {
  std::string host;
  // This is the encoded form of bücher, so every label but the last has something to decode.
  for (int i = 0; i < 1000; ++i) host += "xn--bcher-kva.";
  host += "example";
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Domains::unicodeForm(host));
}
BENCHMARK(unicodeFormOfThousandLabels)->Unit(benchmark::kMillisecond);

// The repeated piece holds a bare domain before a comma, a mail address in angle brackets and a
// host that ends like a file name.
void mentionsInLongText(benchmark::State& state) {
  std::string text;
  while (text.size() < 64 * 1024) text += "Billing example.com, <support@example.org> (see www.readme.md) ";
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Domains::mentions(text, 20));
}
BENCHMARK(mentionsInLongText)->Unit(benchmark::kMillisecond);

// Each 16-byte piece spells EXAMPLE and a dot through fullwidth letters, a percent escape and an
// ideographic full stop; 4,096 pieces make exactly 64 KiB.
void normaliseLongHost(benchmark::State& state) {
  std::string host;
  while (host.size() < 64 * 1024) host += "\uFF25\uFF38%41MPLE\u3002";
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::Domains::normaliseHost(host));
}
BENCHMARK(normaliseLongHost)->Unit(benchmark::kMillisecond);

}  // namespace
