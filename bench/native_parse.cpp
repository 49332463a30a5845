// Reading Internet messages with the native engine: a 1 MB plain-text message, a 20 MB
// message with ten Base64 attachments and a 5 MB quoted-printable HTML message, all
// generated here. Reports throughput and the heap a read needs at its peak on top of the
// message itself.

#include <benchmark/benchmark.h>

#include <string>

#include "HeapCount.hpp"
#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {
namespace {

// Holds neither a Content-Type nor the empty line that ends a header block, so each builder below
// has to append both before its body. The Subject is an encoded word, which gives a read some
// header decoding to do as well.
constexpr std::string_view headers =
    "From: Ann Example <ann@example.org>\r\nTo: Bob <bob@example.org>, carol@example.org\r\n"
    "Subject: =?utf-8?q?Quarterly_figures_=E2=80=93_draft?=\r\nDate: Thu, 07 Mar 2024 10:05:03 +0100\r\n"
    "MIME-Version: 1.0\r\n";

// Steps the caller's seed in place, with unsigned arithmetic wrapping at 2^32, so the same
// starting seed gives the same message in every run. The shift drops the eight lowest bits because
// they repeat soonest: without it, the `% 64` in base64Lines would cycle after at most 64 draws.
std::uint32_t nextRandom(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

std::string textMessage(std::size_t size) {
  std::string message(headers);
  message += "Content-Type: text/plain; charset=utf-8\r\n\r\n";
  std::uint32_t seed = 1;
  // The length is tested before a line is added and counts the headers too, so the message ends at
  // `size` or less than one line beyond it.
  while (message.size() < size) {
    std::string line = "Line " + std::to_string(nextRandom(seed) % 100000) + " of the report: figures, notes and comments.";
    message += line + "\r\n";
  }
  return message;
}

// Draws letters straight from the alphabet instead of encoding bytes. The result is still valid
// Base64 without padding, because the letter count is a multiple of four: 1,500,000 raw bytes give
// 500,000 groups, so 2,000,000 letters.
std::string base64Lines(std::size_t rawSize, std::uint32_t seed) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t chars = (rawSize + 2) / 3 * 4;
  out.reserve(chars + chars / 76 * 2 + 2);
  for (std::size_t i = 0; i < chars; ++i) {
    out += alphabet[nextRandom(seed) % 64];
    // Index 75 is the 76th letter of a line. The break added after the loop closes the last,
    // usually shorter, line, so the next boundary starts on a line of its own.
    if (i % 76 == 75) out += "\r\n";
  }
  return out + "\r\n";
}

// With Content-IDs the parts' bytes are decoded and kept; without, they are only listed.
std::string attachmentMessage(std::size_t size, int attachments, bool withContentIds) {
  std::string message(headers);
  message += "Content-Type: multipart/mixed; boundary=\"=_part_boundary\"\r\n\r\n";
  message += "--=_part_boundary\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe files are attached.\r\n";
  // Base64 turns three bytes into four letters, so each part's share is cut to three quarters:
  // 20,000,000 over 10 parts is 2,000,000 letters, from 1,500,000 bytes. Line breaks and part
  // headers come on top. `attachments` must not be zero.
  std::size_t raw = size / static_cast<std::size_t>(attachments) * 3 / 4;
  for (int i = 0; i < attachments; ++i) {
    message += "--=_part_boundary\r\nContent-Type: application/octet-stream; name=\"file-" + std::to_string(i) +
               ".bin\"\r\nContent-Disposition: attachment; filename=\"file-" + std::to_string(i) +
               ".bin\"\r\nContent-Transfer-Encoding: base64\r\n";
    if (withContentIds) message += "Content-ID: <part" + std::to_string(i) + "@example.org>\r\n";
    // This empty line ends the part's headers, so the optional Content-ID has to be added before
    // it.
    message += "\r\n";
    message += base64Lines(raw, static_cast<std::uint32_t>(i + 1));
  }
  return message + "--=_part_boundary--\r\n";
}

std::string quotedPrintableHtmlMessage(std::size_t size) {
  std::string message(headers);
  message += "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
  message += "<html><body>\r\n";
  std::uint32_t seed = 7;
  while (message.size() < size) {
    // An equals sign in the HTML has to be written =3D here, and the lone = at the line's end is a
    // soft break: the decoded text runs on as "some more words".
    message += "<p style=3D\"margin:0\">Paragraph " + std::to_string(nextRandom(seed) % 100000) +
               " =E2=80=93 caf=C3=A9, na=C3=AFve <a href=3D\"https://example.com/a\">link</a> and some more =\r\n"
               "words to fill the line.</p>\r\n";
  }
  return message + "</body></html>\r\n";
}

void measure(benchmark::State& state, const std::string& message) {
  const TimeZone zone = TimeZone::utc();
  ByteView bytes(reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  std::int64_t added = 0;
  for (auto _ : state) {
    // Declared outside the measured lambda, so the result outlives the heap measurement. It is
    // destroyed at the end of the loop body, which puts freeing it into the timed part.
    ParsedMessage parsed;
    added = std::max(added, bench::peakHeapOf([&] { parsed = NativeEML::parse(bytes, zone); }));
    benchmark::DoNotOptimize(parsed);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
  state.counters["message_MB"] = static_cast<double>(message.size()) / 1e6;
  // The heap the read needs at its peak, on top of the message held in memory.
  state.counters["peak_heap_MB"] = static_cast<double>(added) / 1e6;
}

void BM_TextMessage1MB(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count; the
  // static builds the message once, before the timed loop.
  static const std::string message = textMessage(1'000'000);
  measure(state, message);
}
BENCHMARK(BM_TextMessage1MB)->Unit(benchmark::kMillisecond);

void BM_Base64Attachments20MB(benchmark::State& state) {
  static const std::string message = attachmentMessage(20'000'000, 10, false);
  measure(state, message);
}
BENCHMARK(BM_Base64Attachments20MB)->Unit(benchmark::kMillisecond);

void BM_Base64AttachmentsDecoded20MB(benchmark::State& state) {
  // The same sizes and seeds as in the benchmark above, so the two messages differ only in their
  // Content-ID lines and the gap between the results is the cost of those.
  static const std::string message = attachmentMessage(20'000'000, 10, true);
  measure(state, message);
}
BENCHMARK(BM_Base64AttachmentsDecoded20MB)->Unit(benchmark::kMillisecond);

void BM_QuotedPrintableHtml5MB(benchmark::State& state) {
  static const std::string message = quotedPrintableHtmlMessage(5'000'000);
  measure(state, message);
}
BENCHMARK(BM_QuotedPrintableHtml5MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace letterwise
