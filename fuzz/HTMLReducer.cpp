// Any bytes reduce without crash or hang, and the result keeps the reducer's promises:
// valid UTF-8, no remote destination but http, https and mailto, style only on body text,
// pictures only as object characters, the budget kept, no stray blank paragraphs. The
// plain-text forms are made from every result too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/HTML/PlainTextBody.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace {

using letterwise::HTMLReducer;

void require(bool condition) {
  if (!condition) std::abort();
}

bool isValidUtf8(const std::string& text) { return letterwise::validUtf8(std::string_view(text)) == text; }

bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// Pop directional formatting (U+202C) and pop directional isolate (U+2069).
std::int64_t closingMarks(std::string_view text) {
  std::int64_t count = 0;
  for (std::size_t at = text.find("\xE2\x80\xAC"); at != std::string_view::npos; at = text.find("\xE2\x80\xAC", at + 3))
    ++count;
  for (std::size_t at = text.find("\xE2\x81\xA9"); at != std::string_view::npos; at = text.find("\xE2\x81\xA9", at + 3))
    ++count;
  return count;
}

void check(const HTMLReducer::Result& result, std::int64_t budget) {
  const auto& paragraphs = result.paragraphs;
  if (!paragraphs.empty()) require(!paragraphs.front().isEmpty() && !paragraphs.back().isEmpty());
  std::int64_t characters = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const auto& p = paragraphs[i];
    if (i > 0) require(!(p.isEmpty() && paragraphs[i - 1].isEmpty()));
    if (p.kind == HTMLReducer::Paragraph::Kind::rule) require(p.runs.empty());
    for (const auto& run : p.runs) {
      require(!run.text.empty() && isValidUtf8(run.text));
      characters += static_cast<std::int64_t>(letterwise::unicode::graphemeCount(run.text));
      if (run.role != HTMLReducer::Run::Role::body)
        require(run.style == HTMLReducer::Run::Style{});
      require((run.role == HTMLReducer::Run::Role::inlineImage) == run.image.has_value());
      if (run.image) require(run.text == "\xEF\xBF\xBC" && !run.image->contentID.empty());
      if (run.href)
        require(startsWithIgnoringCase(*run.href, "http://") || startsWithIgnoringCase(*run.href, "https://") ||
                startsWithIgnoringCase(*run.href, "mailto:"));
      for (char c : run.text) require(static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    }
  }
  // Each run may carry one space more than the budget counted for its own text, and the
  // marks that close the directions a message left open, which take no room on screen and
  // are added whatever the budget left.
  std::int64_t runs = 0;
  std::int64_t closers = 0;
  for (const auto& p : paragraphs) {
    runs += static_cast<std::int64_t>(p.runs.size());
    for (const auto& run : p.runs) closers += closingMarks(run.text);
  }
  require(characters <= budget + runs + closers);
  letterwise::PlainTextBody::textFrom(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the budget: small ones reach the truncation paths.
  const std::int64_t budget = data[0] < 200 ? data[0] : HTMLReducer::standardMaxCharacters;
  std::string html(reinterpret_cast<const char*>(data + 1), size - 1);
  HTMLReducer reducer{budget};
  check(reducer.reduce(html), budget);
  check(reducer.reduceText(letterwise::validUtf8(std::string_view(html))), budget);
  return 0;
}
