// Link extraction and inspection on hostile and busy bodies of 2 MB: parentheses, one
// unbroken address, an address ending in a long run of closing parentheses, prose full of
// addresses, markup full of anchors, and an anchor whose text is one endless character.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"
#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"

namespace {

constexpr std::size_t twoMegabytes = 2 * 1024 * 1024;

// Whole copies are appended until the target is reached, so the text never ends inside a piece and
// overshoots by less than one piece. The piece must not be empty, or the loop would not end.
std::string repeated(const std::string& piece) {
  std::string text;
  // Room for the overshoot too, so no append has to reallocate.
  text.reserve(twoMegabytes + piece.size());
  while (text.size() < twoMegabytes) text += piece;
  return text;
}

// Callers build the text before the timed loop, so only extraction is measured.
void extractPlain(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::LinkExtractor::extract(std::nullopt, text, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void extractHTML(benchmark::State& state, const std::string& html) {
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::LinkExtractor::extract(html, std::nullopt, std::nullopt));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

void plainParentheses(benchmark::State& state) { extractPlain(state, std::string(twoMegabytes, '(')); }
BENCHMARK(plainParentheses)->Unit(benchmark::kMillisecond);

void htmlParentheses(benchmark::State& state) { extractHTML(state, std::string(twoMegabytes, '(')); }
BENCHMARK(htmlParentheses)->Unit(benchmark::kMillisecond);

void plainUnbrokenAddress(benchmark::State& state) {
  extractPlain(state, "https://example.com/" + std::string(twoMegabytes, 'a') + ".");
}
BENCHMARK(plainUnbrokenAddress)->Unit(benchmark::kMillisecond);

// No parenthesis is ever opened here, so none of the closing ones has a partner.
void plainClosingParentheses(benchmark::State& state) {
  extractPlain(state, "https://example.com/" + std::string(twoMegabytes, ')'));
}
BENCHMARK(plainClosingParentheses)->Unit(benchmark::kMillisecond);

void plainManyAddresses(benchmark::State& state) {
  // The openers at the start of each copy stay unmatched and pile up through the text, while the
  // pair inside the first address is balanced.
  extractPlain(state, repeated("((((( see www.example.com/a_(b), or https://example.org/x. "));
}
BENCHMARK(plainManyAddresses)->Unit(benchmark::kMillisecond);

void htmlManyAnchors(benchmark::State& state) {
  extractHTML(state, repeated("<p>Read <a href=\"https://example.com/a?b=1&amp;c=2\">the <b>news</b><br>"
                              "<img src=x alt=Logo></a> at https://example.org/x.</p>"));
}
BENCHMARK(htmlManyAnchors)->Unit(benchmark::kMillisecond);

void htmlEndlessAnchorCharacter(benchmark::State& state) {
  // U+0301 is a combining accent that joins the letter before it, so the visible text stays one
  // character across all the tags. A copy is 5 bytes, which makes 419,431 accents, and the anchor
  // is never closed.
  extractHTML(state, "<a href=u>a" + repeated("<b>\u0301"));
}
BENCHMARK(htmlEndlessAnchorCharacter)->Unit(benchmark::kMillisecond);

void inspectWrappedLink(benchmark::State& state) {
  // Two wrappers, one inside the other: percent-decoding the outer url value gives a second
  // address, whose u value writes ":" as "-3A" and "/" as "_". The innermost host has a Cyrillic
  // letter that looks like a Latin "a".
  const letterwise::LinkExtractor::Raw raw{
      "https://nam02.safelinks.protection.outlook.com/?url=https%3A%2F%2Furldefense.proofpoint.com%2Fv2%2Furl%3Fu%3D"
      "https-3A__login.ex\u0430mple.com_x%26d%3DDwMF&data=05",
      "www.example.com", letterwise::LinkReport::Source::htmlLink};
  for (auto _ : state) benchmark::DoNotOptimize(letterwise::LinkInspector::inspect(raw));
}
BENCHMARK(inspectWrappedLink)->Unit(benchmark::kMicrosecond);

}  // namespace
