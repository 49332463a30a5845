// Speed of the whole message with its inspector for a message of 2,000 distinct links and 500
// headers: the styled text a viewer shows with every section open, and the whole path of
// `letterwise show --inspector` from the file to terminal text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"

namespace {

using namespace letterwise;

constexpr int linkCount = 2000;
constexpr int headerCount = 500;

// 500 header lines in all, then an HTML body with 2,000 distinct links, some of them shortened,
// on bare addresses or with text that names another site.
std::string manyLinksMessage() {
  std::string message =
      "From: News <news@example.com>\r\nTo: reader@example.org\r\nSubject: Many links\r\n"
      "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nMIME-Version: 1.0\r\n"
      "Content-Type: text/html; charset=utf-8\r\n";
  for (int i = 6; i < headerCount; ++i)
    message += "X-Trace-" + std::to_string(i) + ": relay " + std::to_string(i) + " checked the message\r\n";
  message += "\r\n<html><body>\r\n";
  for (int i = 0; i < linkCount; ++i) {
    const std::string n = std::to_string(i);
    switch (i % 4) {
      case 0:
        message += "<a href=\"https://site" + n + ".example.com/page?id=" + n + "\">Story " + n + "</a><br>\r\n";
        break;
      case 1:
        message += "<a href=\"https://bit.ly/x" + n + "\">https://bank.example.com/" + n + "</a><br>\r\n";
        break;
      case 2:
        message += "<a href=\"http://192.0.2." + std::to_string(i % 250) + "/p" + n + "\">Login " + n + "</a><br>\r\n";
        break;
      default:
        message += "See https://plain" + n + ".example.org/a for more.<br>\r\n";
        break;
    }
  }
  return message + "</body></html>\r\n";
}

class ManyLinksFile {
 public:
  ManyLinksFile()
      : path_(std::filesystem::temp_directory_path() / ("lw-bench-inspector-" + std::to_string(::getpid()) + ".eml")) {
    std::ofstream(path_, std::ios::binary) << manyLinksMessage();
  }
  ~ManyLinksFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

InspectorSections everySection() {
  InspectorSections all;
  for (auto section : allCases<InspectorSection>()) all.insert(section);
  return all;
}

// The styled text alone, from a message loaded once with every link kept.
void BM_WholeMessageWithEverySectionOpen(benchmark::State& state) {
  const ManyLinksFile file;
  // Only the script engine records the evidence that the analysis reads.
  auto engine = Engines::make("jsc");
  const LoadedMessage loaded =
      MessageLoader::load(file.path(), *engine, MessageLoader::Limit::preview(), AnalysisLimits::full);
  const MessageRenderer renderer;
  const InspectorSections all = everySection();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        renderer.attributedString(loaded.message, loaded.analysis, all, InspectorCard::expanded, BodyView::formatted));
  state.counters["links"] = static_cast<double>(loaded.analysis ? loaded.analysis->links.size() : 0);
  state.counters["headers"] = static_cast<double>(loaded.analysis ? loaded.analysis->headers.size() : 0);
}

// What `letterwise show --inspector` does: load with the preview's limits, render the message
// and the printed inspector, and make terminal text.
void BM_ShowInspectorManyLinks(benchmark::State& state) {
  const ManyLinksFile file;
  auto engine = Engines::make("jsc");
  const MessageRenderer renderer;
  const AnalysisRenderer inspector(renderer.options.bodyFontSize, renderer.options.locale, renderer.options.timeZone);
  for (auto _ : state) {
    const LoadedMessage loaded =
        MessageLoader::load(file.path(), *engine, MessageLoader::Limit::preview(), AnalysisLimits::preview);
    StyledText text = renderer.attributedString(loaded.message, BodyView::formatted);
    if (loaded.analysis) text.append(inspectorPrintout(inspector, *loaded.analysis, loaded.message));
    benchmark::DoNotOptimize(terminalText(text, true));
  }
}

BENCHMARK(BM_WholeMessageWithEverySectionOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowInspectorManyLinks)->Unit(benchmark::kMillisecond);

}  // namespace
