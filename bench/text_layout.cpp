// Speed of putting a long message on screen: the rendered body (the renderer stops at 400,000
// characters) handed to Qt through the styled-text adapter and laid out in full at a 720-point
// width, as the message view does before it restores a reading position.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "Support/OffscreenApplication.hpp"

namespace {

using namespace letterwise;

void ensureApplication() { test::ensureOffscreenApplication<QGuiApplication>(); }

// Paragraphs of prose with a link and some emphasis in each, well past the renderer's cap.
ParsedMessage longMessage() {
  const std::string block =
      "<p>Hello <b>reader</b>, here is what <i>happened</i> this week &mdash; the council met, the "
      "library reopened and the market moved to the square. <a href=\"https://news.example.com/story\">Read "
      "the full story</a> or reply to this email.</p>\n<ul><li>One item of the list</li><li>Another one</li></ul>\n";
  std::string html;
  while (html.size() < (1u << 20)) html += block;
  ParsedMessage message;
  message.subject = "Weekly news";
  message.from = MailAddress{"News", "news@example.com"};
  message.html = html;
  return message;
}

const StyledText& longBody() {
  static const StyledText text = MessageRenderer().attributedString(longMessage(), BodyView::formatted);
  return text;
}

// Lays the text out whole in a 720-point column: the last block's place needs every block
// before it laid out.
void layOutAt720(const StyledText& text) {
  QTextDocument document;
  document.setTextWidth(720);
  StyledTextDocument adapter(document);
  adapter.setText(text);
  benchmark::DoNotOptimize(document.documentLayout()->blockBoundingRect(document.lastBlock()).bottom());
  benchmark::DoNotOptimize(document.size().height());
}

void BM_LayOut400kCharactersAt720(benchmark::State& state) {
  ensureApplication();
  const StyledText& text = longBody();
  for (auto _ : state) layOutAt720(text);
  state.counters["characters"] = static_cast<double>(text.length());
}
BENCHMARK(BM_LayOut400kCharactersAt720)->Unit(benchmark::kMillisecond);

void BM_Recolor400kCharacters(benchmark::State& state) {
  ensureApplication();
  QTextDocument document;
  document.setTextWidth(720);
  StyledTextDocument adapter(document);
  adapter.setText(longBody());
  document.size();
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  bool toDark = true;
  for (auto _ : state) {
    adapter.recolor(toDark ? &dark : nullptr);
    benchmark::DoNotOptimize(document.size().height());
    toDark = !toDark;
  }
}
BENCHMARK(BM_Recolor400kCharacters)->Unit(benchmark::kMillisecond);

// A printout fills its document before it lays anything out: here a text of many short
// paragraphs, each followed by an empty one, as a web archive of thousands of small frames
// renders, handed to Qt without a page size.
void BM_FillShortParagraphs(benchmark::State& state) {
  ensureApplication();
  ParsedMessage message;
  message.html = "<html><body>";
  for (int i = 0; i < 30000; ++i) *message.html += "<p>frame " + std::to_string(i) + "</p>";
  MessageRenderer::Options options;
  options.reducer.maxCharacters = 400000;
  const StyledText text = MessageRenderer(options).attributedString(message, BodyView::formatted);
  for (auto _ : state) {
    QTextDocument document;
    document.setPageSize(QSizeF(0, 0));
    StyledTextDocument adapter(document);
    adapter.setText(text);
    benchmark::DoNotOptimize(document.blockCount());
  }
  state.counters["paragraphs"] = static_cast<double>(std::count(text.string().begin(), text.string().end(), u'\n'));
}
BENCHMARK(BM_FillShortParagraphs)->Unit(benchmark::kMillisecond);

// Hostile bodies: a plain-text line of `megabytes` MB that gives the line breaker nothing to
// work with. The renderer keeps the first 400,000 characters, so the sizes differ only before
// the renderer; the layout must stay fast for each.
enum class Shape { unbrokenWord, oneCharacter, combiningMarks };

std::string hostileLine(Shape shape, std::size_t megabytes) {
  const std::size_t size = megabytes << 20;
  std::string line;
  line.reserve(size + 8);
  switch (shape) {
    case Shape::unbrokenWord:
      while (line.size() < size) line += "Abcdefghij0123456789/.-_~";
      break;
    case Shape::oneCharacter:
      line.assign(size, 'x');
      break;
    case Shape::combiningMarks:
      line = "a";
      while (line.size() < size) line += "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
      break;
  }
  return line;
}

void BM_LayOutHostileLine(benchmark::State& state) {
  ensureApplication();
  ParsedMessage message;
  message.subject = "One line";
  message.text = hostileLine(static_cast<Shape>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  const StyledText text = MessageRenderer().attributedString(message, BodyView::formatted);
  for (auto _ : state) layOutAt720(text);
  state.counters["characters"] = static_cast<double>(text.length());
}
BENCHMARK(BM_LayOutHostileLine)
    ->ArgNames({"shape", "MB"})
    ->ArgsProduct({{0, 1, 2}, {1, 10, 30}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
