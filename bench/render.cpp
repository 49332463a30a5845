// Speed of what `letterwise show` does with a large HTML message: the body reduced and laid out
// as styled text with its header block, and the whole path from the file to terminal text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"

namespace {

using namespace letterwise;

// A newsletter-like body of about `bytes` bytes: tables, styled text, links, quotes, lists and
// a picture of the message named in every block.
std::string newsletter(std::size_t bytes) {
  const std::string block =
      "<table width=\"600\"><tr><td style=\"font-family:Arial\"><h2>Weekly news</h2>"
      "<p>Hello <b>reader</b>, here is what <i>happened</i> this week &mdash; read on.</p>"
      "<a href=\"https://click.example.com/track?id=12345\">Read the full story</a> "
      "<a href=\"https://evil.example.net/\">https://bank.example.com/</a>"
      "<img src=\"https://cdn.example.com/banner.png\" alt=\"Banner\" width=\"600\">"
      "<img src=\"cid:logo@example.com\" width=\"120\"></td><td><ul><li>One</li><li>Two</li></ul>"
      "<blockquote>Earlier: <code>x = 1</code></blockquote></td></tr></table>\n";
  std::string html;
  while (html.size() < bytes) html += block;
  return html;
}

ParsedMessage largeMessage() {
  ParsedMessage message;
  message.subject = "Weekly news";
  message.from = MailAddress{"News", "news@example.com"};
  message.to = {{"Reader", "reader@example.org"}};
  message.date = Date::fromUnixSeconds(1700000000);
  message.html = newsletter(5 << 20);
  MessageEvidence::Attachment logo;
  logo.filename = "logo.png";
  logo.contentId = "<logo@example.com>";
  logo.content = *ImageCodec::encodePNG(Bitmap::filled(240, 80, 0xff2255aa));
  logo.size = static_cast<std::int64_t>(logo.content.size());
  message.inlineParts = {logo};
  return message;
}

void BM_RenderLargeHTMLMessage(benchmark::State& state) {
  const ParsedMessage message = largeMessage();
  MessageRenderer renderer;
  const auto view = static_cast<BodyView>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(renderer.attributedString(message, view));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(message.html->size()));
}

// The file as `show` reads it: a 5 MB HTML message in one part, loaded with the preview's
// limits and analysis, rendered and turned into terminal text.
void BM_ShowLargeHTMLFile(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("lw-bench-show-" + std::to_string(::getpid()) + ".eml");
  {
    std::ofstream file(path, std::ios::binary);
    file << "From: News <news@example.com>\r\nTo: reader@example.org\r\nSubject: Weekly news\r\n"
            "Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/html; charset=utf-8\r\n\r\n"
         << newsletter(5 << 20);
  }
  auto engine = Engines::make(state.range(0) == 0 ? "native" : "jsc");
  const MessageRenderer renderer;
  for (auto _ : state) {
    LoadedMessage loaded = MessageLoader::load(path, *engine, MessageLoader::Limit::preview(), AnalysisLimits::preview);
    benchmark::DoNotOptimize(terminalText(renderer.attributedString(loaded.message, BodyView::formatted), true));
  }
  std::filesystem::remove(path);
}

BENCHMARK(BM_RenderLargeHTMLMessage)
    ->Arg(static_cast<int>(BodyView::formatted))
    ->Arg(static_cast<int>(BodyView::plainText))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowLargeHTMLFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
