// Reading a large Outlook message: a generated 20 MB .msg with 50 attachments, an embedded
// message and all three bodies. Reports time per read and the heap the read needs at its
// peak on top of the file itself.

#include <benchmark/benchmark.h>

#include "HeapCount.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"

namespace letterwise {
namespace {

// Fills the attachments with bytes that look random but depend only on the seed, so the file is
// the same in every run. The top byte of the state is used because its low bits repeat after a
// short cycle.
Bytes noise(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(seed >> 24);
  }
  return bytes;
}

// Built on the first call and then shared by both benchmarks. `measure` calls it before its loop,
// so the building is not timed.
const Bytes& largeMessage() {
  static const Bytes file = [] {
    std::string html = "<html><body>";
    for (int i = 0; i < 2000; ++i) html += "<p>Paragraph " + std::to_string(i) + " of the report, with a <a href=\"https://example.com/\">link</a>.</p>";
    html += "</body></html>";
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\*\\htmltag <html>}";
    for (int i = 0; i < 2000; ++i) rtf += "Line " + std::to_string(i) + " \\'e9\\par ";
    rtf += "}";

    test::MsgPart message;
    // The three bodies are 200,000 letters of plain text, the HTML as its raw bytes, and the RTF,
    // which goes through the compressed form first.
    message.unicode(0x0037, "Quarterly figures").unicode(0x0C1A, "Sender").unicode(0x0C1F, "/O=ORG/CN=SENDER")
        .unicode(0x0C1E, "EX").unicode(0x5D01, "sender@example.com").unicode(0x1000, std::string(200000, 'x'))
        .binary(0x1013, Bytes(html.begin(), html.end()))
        .binary(0x1009, test::compressRtfLiterally(Bytes(rtf.begin(), rtf.end())))
        .time(0x0039, test::filetimeOf(1700000000000)).int32(0x3FDE, 1252);
    for (int i = 0; i < 10; ++i) {
      test::MsgPart r;
      // The last property cycles through 1, 2 and 3, so of the ten recipients four get 1 and three
      // each get 2 and 3.
      r.unicode(0x3001, "Person " + std::to_string(i)).unicode(0x3003, "p" + std::to_string(i) + "@example.com")
          .unicode(0x3002, "SMTP").int32(0x0C15, 1 + i % 3);
      message.recipients.push_back(r);
    }
    // These 49 and the embedded message below make 50 attachments. At 400,000 bytes each they are
    // 19.6 MB, nearly the whole file; the index as seed gives each one different content.
    for (int i = 0; i < 49; ++i) {
      test::MsgPart a;
      a.int32(0x3705, 1).unicode(0x3707, "file-" + std::to_string(i) + ".bin").binary(0x3701, noise(400000, i));
      message.attachments.push_back(std::move(a));
    }
    // The embedded message has a body and a 300,000-byte attachment of its own. It is filled
    // completely before `embed` takes it, and the part holding it is then added as the fiftieth
    // attachment.
    test::MsgPart inner;
    inner.unicode(0x0037, "Re: the figures").unicode(0x1000, "inner body");
    test::MsgPart innerAttachment;
    innerAttachment.int32(0x3705, 1).unicode(0x3707, "inner.pdf").binary(0x3701, noise(300000, 99));
    inner.attachments.push_back(innerAttachment);
    test::MsgPart holder;
    holder.embed(inner);
    message.attachments.push_back(holder);
    return test::buildMsg(message);
  }();
  return file;
}

// `read` is any callable that takes the file's bytes and returns a NativeMSG::Counted, so both
// benchmarks share the file, the loop and the counters and their figures can be compared directly.
void measure(benchmark::State& state, auto read) {
  const Bytes& file = largeMessage();
  std::int64_t added = 0;
  std::size_t attachments = 0;
  for (auto _ : state) {
    NativeMSG::Counted counted;
    // Keeps the highest peak of all iterations, whereas the attachment count below is simply that
    // of the last one.
    added = std::max(added, bench::peakHeapOf([&] { counted = read(file); }));
    attachments = counted.message.attachmentNames.size();
    benchmark::DoNotOptimize(counted);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  // The heap the read needs at its peak, on top of the file held in memory.
  state.counters["peak_heap_MB"] = static_cast<double>(added) / 1e6;
  state.counters["attachments"] = static_cast<double>(attachments);
}

void BM_ParseOutlookMessage(benchmark::State& state) {
  measure(state, [](const Bytes& file) { return NativeMSG::parseCounting(file); });
}
BENCHMARK(BM_ParseOutlookMessage)->Unit(benchmark::kMillisecond);

void BM_SummarizeOutlookMessage(benchmark::State& state) {
  measure(state, [](const Bytes& file) { return NativeMSG::summarizeCounting(file, 4096); });
}
BENCHMARK(BM_SummarizeOutlookMessage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace letterwise
