// Small hostile files that once cost far more than their size: each shape is built here at
// a few sizes, so that a cost growing faster than the input shows as a ratio between rows.
// Reports time and the heap a run needs at its peak on top of its input.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "HeapCount.hpp"
#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"
#include "LetterwiseKit/Analysis/Headers/StructureOutline.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeHTMLToText.hpp"
#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "Support/CompoundFileWriter.hpp"

namespace letterwise {
namespace {

ByteView bytesOf(const std::string& text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

template <typename Run>
void measure(benchmark::State& state, std::size_t inputBytes, Run run) {
  std::int64_t peak = 0;
  for (auto _ : state) peak = std::max(peak, bench::peakHeapOf(run));
  state.counters["peakHeapMB"] = static_cast<double>(peak) / 1048576.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(inputBytes));
}

// "<a " over and over before a single ">": every tag shares that one closing ">".
void anchorsSharingOneCloser(benchmark::State& state) {
  JSString html;
  for (std::int64_t i = 0; i < state.range(0); ++i) html += u"<a ";
  html += u">";
  measure(state, html.size() * 2, [&] { benchmark::DoNotOptimize(NativeTextFormat::htmlToText(html)); });
}
BENCHMARK(anchorsSharingOneCloser)->Arg(8'000)->Arg(33'000)->Arg(350'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Parts whose multipart bodies each announce a boundary of nearly 64 KB.
void longBoundaries(benchmark::State& state) {
  std::string message = "Content-Type: multipart/mixed; boundary=\"top\"\r\n\r\n";
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    const std::string boundary(60'000, static_cast<char>('a' + i % 26));
    message += "--top\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n--" + boundary +
               "\r\nContent-Type: text/plain\r\n\r\nx\r\n--" + boundary + "--\r\n";
  }
  message += "--top--\r\n";
  measure(state, message.size(), [&] { benchmark::DoNotOptimize(MIMESkeleton::lines(bytesOf(message))); });
}
BENCHMARK(longBoundaries)->Arg(2)->Arg(20)->Arg(160)->Unit(benchmark::kMillisecond)->Iterations(1);

// A chain of storages as deep as paths go, with a thousand same-named streams at its end.
void duplicatePathsAtDepth(benchmark::State& state) {
  const std::u16string name(31, u'd');  // the longest name an entry holds
  test::CfbNode leaf = test::CfbNode::folder(name);
  for (int i = 0; i < 1000; ++i) leaf.children.push_back(test::CfbNode::stream(u"same", Bytes{1}));
  for (std::int64_t depth = 0; depth < state.range(0); ++depth) leaf = test::CfbNode::folder(name, {std::move(leaf)});
  const Bytes file = test::writeCompoundFile(test::CfbNode::folder(u"", {std::move(leaf)})).bytes;
  state.counters["fileKB"] = static_cast<double>(file.size()) / 1024.0;
  measure(state, file.size(), [&] { benchmark::DoNotOptimize(NativeCFB(file).warnings()); });
}
BENCHMARK(duplicatePathsAtDepth)->Arg(400)->Arg(4'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Mebibytes of "<hr>": nothing but rules.
void rulesOnly(benchmark::State& state) {
  std::string html;
  html.reserve(static_cast<std::size_t>(state.range(0)) << 20);
  while (html.size() < static_cast<std::size_t>(state.range(0)) << 20) html += "<hr>";
  measure(state, html.size(), [&] { benchmark::DoNotOptimize(HTMLReducer{}.reduce(html)); });
}
BENCHMARK(rulesOnly)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// A thousand parts with content IDs, and pictures that name none of them.
void unmatchedPictures(benchmark::State& state) {
  std::vector<InlineImages::Part> parts;
  for (int i = 0; i < 1000; ++i)
    parts.push_back({"p" + std::to_string(i) + ".png", "image/png", 1, true, "<part" + std::to_string(i) + "@x>", {}});
  std::vector<HTMLReducer::Run::InlineImage> images;
  for (std::int64_t i = 0; i < state.range(0); ++i) images.push_back({"missing" + std::to_string(i) + "@x", {}, {}, ""});
  measure(state, images.size(), [&] { benchmark::DoNotOptimize(InlineImages::reencoded(parts, images)); });
}
BENCHMARK(unmatchedPictures)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// An HTML body at the bottom of 32 message/rfc822 levels, against the same body flat.
std::string nestedMessage(std::size_t htmlBytes, int levels) {
  std::string html = "<html><body>";
  while (html.size() < htmlBytes) html += "<p>Some <b>words</b> of the message, and more of them.</p>\r\n";
  std::string message = "Subject: inner\r\nContent-Type: text/html\r\n\r\n" + html + "</body></html>\r\n";
  for (int level = 0; level < levels; ++level)
    message = "Subject: level " + std::to_string(level) + "\r\nContent-Type: message/rfc822\r\n\r\n" + message;
  return message;
}

void nestedMessages(benchmark::State& state) {
  const std::string message = nestedMessage(static_cast<std::size_t>(state.range(0)) << 20, static_cast<int>(state.range(1)));
  measure(state, message.size(), [&] {
    benchmark::DoNotOptimize(NativeMessageParser().parse(bytesOf(message), "m.eml", MailFormat::eml));
  });
}
BENCHMARK(nestedMessages)->Args({1, 0})->Args({1, 32})->Args({10, 0})->Args({10, 32})->Unit(benchmark::kMillisecond)->Iterations(1);

// An Authentication-Results value of nothing but separators.
void separatorsOnly(benchmark::State& state) {
  const std::string value(static_cast<std::size_t>(state.range(0)) << 20, ';');
  measure(state, value.size(),
          [&] { benchmark::DoNotOptimize(AuthenticationParser::parse("Authentication-Results", value, 0)); });
}
BENCHMARK(separatorsOnly)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace letterwise
