/*
 * Chooses the text shown for a message and, where the sender's own text is missing or blank,
 * writes one from the reducer's paragraphs. Each paragraph's runs are turned into text and joined,
 * then the list marker and the quote marks go in front, and blank lines are set between blocks.
 * The result records which of the two sources was used, and note() words its sentence from that
 * alone.
 */
#include "LetterwiseKit/HTML/PlainTextBody.hpp"

#include <algorithm>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise {
namespace {

using Run = HTMLReducer::Run;

// Indentation and quote marks stop growing here, so that a body of thousands of nested
// lists or quotes cannot turn each of its lines into kilobytes of marks.
constexpr int maxShownDepth = 32;

bool hasOnlyWhiteSpace(std::string_view text) {
  return unicode::trimWhiteSpaceAndNewlines(text).empty();
}

std::string runText(const Run& run) {
  switch (run.role) {
    case Run::Role::body:
    case Run::Role::placeholder:
      return run.text;
    // The leading space below parts the destination from the link's text, because runs are joined
    // with nothing between them.
    case Run::Role::linkTarget:
      // The full destination, not the shortened host the run shows.
      if (!run.href || startsWithIgnoringAsciiCase(*run.href, "mailto:")) return run.text;
      return " (" + VisibleText::name(*run.href) + ")";
    case Run::Role::inlineImage:
      if (!run.image || run.image->alt.empty()) return "[image]";
      return "[image: " + VisibleText::sentence(run.image->alt) + "]";
  }
  return run.text;
}

std::string repeated(std::string_view piece, int times) {
  std::string out;
  // Zero or negative counts give an empty string, so a list at depth 1 or 0 gets no indent.
  for (int i = 0; i < std::min(times, maxShownDepth); ++i) out += piece;
  return out;
}

}  // namespace

PlainTextBody PlainTextBody::make(const ParsedMessage& message, const HTMLReducer& reducer) {
  if (message.text && !hasOnlyWhiteSpace(*message.text)) return {*message.text, Source::senders};
  // With no HTML either, an empty body is reduced and the source is still madeFromFormatting.
  return {textFrom(reducer.reduce(message.html.value_or(""))), Source::madeFromFormatting};
}

std::string PlainTextBody::textFrom(const HTMLReducer::Result& result) {
  std::vector<std::string> lines;
  bool afterListItem = false;
  // Adds a blank line unless the text is still empty or already ends in one, so blank lines never
  // double up.
  auto separate = [&] {
    if (!lines.empty() && !lines.back().empty()) lines.emplace_back();
  };
  for (const auto& paragraph : result.paragraphs) {
    if (paragraph.kind == HTMLReducer::Paragraph::Kind::rule) {
      separate();
      lines.emplace_back("\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94");
      lines.emplace_back();
      afterListItem = false;
      continue;
    }
    std::string joined;
    for (const auto& run : paragraph.runs) joined += runText(run);
    std::string line = unicode::trimSpacesAndTabs(joined);
    // Leaves afterListItem as it was, so an empty paragraph between two list items does not part
    // them.
    if (line.empty()) continue;
    const bool listItem = paragraph.listMarker.has_value();
    if (listItem) line = repeated("  ", paragraph.listDepth - 1) + *paragraph.listMarker + " " + line;
    // Comes after the list marker so that quote marks stand leftmost: "x" with marker "•" at list
    // depth 2 and quote depth 2 becomes ">>   • x".
    if (paragraph.quoteDepth > 0) line = repeated(">", paragraph.quoteDepth) + " " + line;
    // List items in a row stay on adjacent lines; any other neighbours get a blank line between
    // them.
    if (!(listItem && afterListItem)) separate();
    lines.push_back(std::move(line));
    afterListItem = listItem;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string_view PlainTextBody::note() const {
  switch (source) {
    case Source::senders:
      return "This is the plain-text version the sender included.";
    case Source::madeFromFormatting:
      return "This email has no plain-text version, so Letterwise made one from its formatting.";
  }
  return {};
}

}  // namespace letterwise
