// Speed of exporting a very long message as a PDF: 100,000 short lines, cut at the
// 1,000-page cap. The printable text, its layout on pages, and the whole export with the
// PDF written are measured apart.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "Support/OffscreenApplication.hpp"

namespace {

using namespace letterwise;

// Builds one long message and times three stages of its export. Each benchmark makes the document
// before its loop, so building the message is not counted. The two that lay out pages set up the
// Qt application first; the text benchmark runs without it.
void ensureApplication() { test::ensureOffscreenApplication<QGuiApplication>(); }

// The body is the numbers 1 to 100000, one to a line: 488,895 digits and 100,000 line feeds,
// 588,895 bytes. Locale and time zone are fixed so that the document does not vary with the
// machine's settings.
MessagePrintDocument longDocument() {
  ParsedMessage message;
  message.subject = "Many lines";
  message.from = MailAddress{"Sender", "sender@example.com"};
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += std::to_string(i) + "\n";
  message.text = text;
  MessagePrintDocument::Options options;
  options.locale = "en_US";
  options.timeZone = TimeZone::utc();
  return MessagePrintDocument(LoadedMessage{message, std::nullopt}, "many.eml", BodyView::formatted, options);
}

const std::int64_t cap = MailboxLimits::standard().exportPages;

void BM_PrintableText100kLines(benchmark::State& state) {
  const MessagePrintDocument document = longDocument();
  for (auto _ : state) benchmark::DoNotOptimize(document.mainText(504, 642).length());
}
BENCHMARK(BM_PrintableText100kLines)->Unit(benchmark::kMillisecond);

void BM_LayOutPages100kLinesCapped(benchmark::State& state) {
  ensureApplication();
  const MessagePrintDocument document = longDocument();
  int pages = 0;
  for (auto _ : state) {
    PrintPagesView view(document, ExportPaper::letter(), false, cap);
    pages = view.pageCount();
  }
  // Reported so that a run shows how many pages were laid out; a count below the cap means less
  // work was measured.
  state.counters["pages"] = pages;
}
BENCHMARK(BM_LayOutPages100kLinesCapped)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportPDF100kLinesCapped(benchmark::State& state) {
  ensureApplication();
  const MessagePrintDocument document = longDocument();
  const auto pdf = std::filesystem::temp_directory_path() / "letterwise-bench-export.pdf";
  int pages = 0;
  for (auto _ : state) {
    PrintPagesView view(document, ExportPaper::letter(), false, cap);
    pages = MessageExport::writePDF(view, ExportPaper::letter(), pdf);
  }
  // Removed after the loop, so that deleting the file is not timed.
  std::filesystem::remove(pdf);
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ExportPDF100kLinesCapped)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
