#include "LetterwiseKit/Render/TerminalText.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// The SGR parameters of a run's attributes, in a fixed order.
std::vector<std::string_view> parameters(const Attributes& attributes) {
  std::vector<std::string_view> codes;
  if (const Font* font = attributes.get<Font>(TextKey::font)) {
    if (font->weight == FontWeight::bold || font->weight == FontWeight::semibold) codes.push_back("1");
    if (font->italic) codes.push_back("3");
  }
  if (attributes.get<LineStyle>(TextKey::underline)) codes.push_back("4");
  if (attributes.get<LineStyle>(TextKey::strikethrough)) codes.push_back("9");
  if (const Color* color = attributes.get<Color>(TextKey::foregroundColor)) {
    switch (color->token) {
      case ColorToken::link:
        codes.push_back("34");
        break;
      case ColorToken::runsCode:
        codes.push_back("31");
        break;
      case ColorToken::suspicious:
        codes.push_back("33");
        break;
      default:
        break;
    }
  }
  if (const Color* color = attributes.get<Color>(TextKey::backgroundColor)) {
    switch (color->token) {
      case ColorToken::runsCode:
      case ColorToken::runsCodeTint:
        codes.push_back("41");
        break;
      case ColorToken::suspicious:
      case ColorToken::suspiciousTint:
        codes.push_back("43");
        break;
      default:
        break;
    }
  }
  return codes;
}

// Where a line cut at `columns` characters ends, a surrogate pair kept whole.
std::size_t clipped(std::u16string_view text, std::size_t start, std::size_t end, std::size_t columns) {
  std::size_t at = start;
  for (std::size_t count = 0; at < end && count < columns; ++count) {
    const bool pair =
        at + 1 < end && text[at] >= 0xD800 && text[at] <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF;
    at += pair ? 2 : 1;
  }
  return at;
}

// A picture has no place in a terminal: it is named there instead, by its description when the
// message gives one, as the pictures that cannot be shown are.
std::string pictureWords(const Attributes& attributes) {
  const auto* alt = attributes.get<std::string>(TextKey::toolTip);
  return alt && !alt->empty() ? "[image: " + *alt + "]" : "[image]";
}

std::string piece(std::u16string_view units, const Attributes& attributes) {
  if (!attributes.get<Picture>(TextKey::picture)) return utf16ToUtf8(units);
  std::string out;
  std::size_t start = 0;
  for (std::size_t at = units.find(u'\uFFFC'); at != std::u16string_view::npos; at = units.find(u'\uFFFC', start)) {
    out += utf16ToUtf8(units.substr(start, at - start)) + pictureWords(attributes);
    start = at + 1;
  }
  return out + utf16ToUtf8(units.substr(start));
}

}  // namespace

std::string terminalText(const StyledText& text, bool styled, std::optional<std::size_t> columns) {
  const std::u16string_view all = text.string();
  std::string out;
  out.reserve(all.size() + all.size() / 4);
  std::size_t lineStart = 0;
  // One pass over the lines, and within each over its runs.
  while (lineStart < all.size()) {
    const std::size_t lf = all.find(u'\n', lineStart);
    std::size_t lineEnd = lf == std::u16string_view::npos ? all.size() : lf;
    const ParagraphStyle* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, lineStart);
    if (columns && style && style->lineBreakMode == LineBreakMode::clipping) {
      lineEnd = clipped(all, lineStart, lineEnd, *columns);
    }
    for (std::size_t at = lineStart; at < lineEnd;) {
      TextRange run;
      const Attributes& attributes = text.attributes(at, &run);
      const std::size_t end = std::min(run.end(), lineEnd);
      const std::string shown = piece(all.substr(at, end - at), attributes);
      const auto codes = styled ? parameters(attributes) : std::vector<std::string_view>{};
      if (codes.empty()) {
        out += shown;
      } else {
        out += "\x1b[";
        for (std::size_t i = 0; i < codes.size(); ++i) {
          if (i > 0) out += ';';
          out += codes[i];
        }
        // Styles end before each line break, so a pager that cuts lines never carries them on.
        out += 'm' + shown + "\x1b[0m";
      }
      at = end;
    }
    if (lf == std::u16string_view::npos) break;
    out += '\n';
    lineStart = lf + 1;
  }
  return out;
}

}  // namespace letterwise
