// Speed of the HTML safety layer on a mail-like body and on hostile nesting.
#include <benchmark/benchmark.h>

#include <string>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/HTML/PlainTextBody.hpp"

namespace {

using letterwise::HTMLReducer;

// A newsletter-like body of about `bytes` bytes: tables, styled text, links, pictures.
std::string newsletter(std::size_t bytes) {
  const std::string block =
      "<table width=\"600\"><tr><td style=\"font-family:Arial\"><h2>Weekly news</h2>"
      "<p>Hello <b>reader</b>, here is what happened this week &mdash; read on.</p>"
      "<a href=\"https://click.example.com/track?id=12345\">Read the full story</a>"
      "<img src=\"https://cdn.example.com/banner.png\" alt=\"Banner\" width=\"600\">"
      "<img src=\"https://t.example.com/open.gif\" width=\"1\" height=\"1\">"
      "<img src=\"cid:logo@example.com\" width=\"120\"></td><td><ul><li>One</li><li>Two</li></ul>"
      "</td></tr></table>\n";
  std::string html;
  while (html.size() < bytes) html += block;
  return html;
}

std::string repeated(const std::string& piece, std::size_t times, const std::string& tail) {
  std::string html;
  html.reserve(piece.size() * times + tail.size());
  for (std::size_t i = 0; i < times; ++i) html += piece;
  return html + tail;
}

void run(benchmark::State& state, const std::string& html, std::int64_t budget) {
  HTMLReducer reducer{budget};
  for (auto _ : state) benchmark::DoNotOptimize(reducer.reduce(html));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

void BM_ReduceNewsletter1MB(benchmark::State& state) { run(state, newsletter(1 << 20), HTMLReducer::standardMaxCharacters); }

// The whole body is read: the budget is large enough never to stop the reduction early.
void BM_ReduceNewsletter10MBUnbounded(benchmark::State& state) { run(state, newsletter(10 << 20), 1LL << 40); }

void BM_ReduceNestedDivs10MB(benchmark::State& state) {
  run(state, repeated("<div class=\"x\">", 10 << 20 >> 4, "text"), HTMLReducer::standardMaxCharacters);
}

void BM_ReduceUnclosedBold(benchmark::State& state) {
  run(state, repeated("<b>", 100000, "text"), HTMLReducer::standardMaxCharacters);
}

// A body of nothing but pictures named by content ID, most of them of parts the message lacks.
void BM_ReducePictures5MB(benchmark::State& state) {
  std::string html = "<html><body><p>Pictures:</p>";
  for (int i = 0; html.size() < (5 << 20); ++i) html += "<img src=\"cid:i" + std::to_string(i) + "@x\">";
  run(state, html + "</body></html>", HTMLReducer::standardMaxCharacters);
}

// Tens of thousands of short documents one after the other, as a web archive's frames are joined.
void BM_ReduceFrames4MB(benchmark::State& state) {
  std::string html;
  for (int i = 0; html.size() < (4 << 20); ++i)
    html += "<html><body><p>frame " + std::to_string(i) + "</p></body></html>\n\n";
  run(state, html, HTMLReducer::standardMaxCharacters);
}

void BM_Tokenize1MB(benchmark::State& state) {
  const std::string html = newsletter(1 << 20);
  for (auto _ : state) {
    letterwise::HTMLTokenizer tokenizer(html);
    std::size_t tokens = 0;
    while (tokenizer.next()) ++tokens;
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(html.size()));
}

void BM_PlainTextFromNewsletter1MB(benchmark::State& state) {
  const auto result = HTMLReducer{}.reduce(newsletter(1 << 20));
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::PlainTextBody::textFrom(result));
}

}  // namespace

BENCHMARK(BM_ReduceNewsletter1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceNewsletter10MBUnbounded)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReduceNestedDivs10MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReduceUnclosedBold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReducePictures5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceFrames4MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextFromNewsletter1MB)->Unit(benchmark::kMillisecond);
