/*
 * Scans header text in which quoted strings and parenthesised comments can hide special
 * characters. forEachPart hands out views of the input with comments left in, and split collects
 * them as copies. angleAddress works on text that strippingComments has already cleaned.
 */
#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"

#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise::HeaderText {

// Comments may nest: "a (b (c) d) e" becomes "a  e", with both spaces kept. An unclosed comment
// swallows the rest.
std::string strippingComments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t depth = 0;
  bool escaped = false;
  bool quoted = false;
  for (char c : text) {
    if (escaped) {
      if (depth == 0) out += c;
      escaped = false;
    } else if (c == '\\') {
      if (depth == 0) out += c;
      escaped = true;
    } else if (quoted) {
      // No depth check is needed, as quoted is set only outside comments.
      out += c;
      if (c == '"') quoted = false;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) {
        --depth;
      } else {
        // A ')' that closes nothing is ordinary text.
        out += c;
      }
    } else if (c == '"') {
      if (depth == 0) {
        out += c;
        quoted = true;
      }
    } else if (depth == 0) {
      out += c;
    }
  }
  return out;
}

// Empty parts are visited too: "a;;b" gives "a", "" and "b", and empty text gives one empty part.
void forEachPart(std::string_view text, char separator, const std::function<bool(std::string_view)>& visit) {
  std::size_t start = 0;
  std::size_t depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == separator && depth == 0) {
      if (!visit(text.substr(start, i - start))) return;
      start = i + 1;
    }
  }
  visit(text.substr(start));
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  forEachPart(text, separator, [&](std::string_view part) {
    parts.emplace_back(part);
    return true;
  });
  return parts;
}

std::string angleAddress(std::string_view text) {
  const std::string stripped = strippingComments(text);
  const std::string_view trimmed = trimSpacesAndTabs(stripped);
  const auto open = trimmed.find('<');
  if (open != std::string_view::npos) {
    const auto close = trimmed.find('>', open + 1);
    if (close != std::string_view::npos) return std::string(trimSpacesAndTabs(trimmed.substr(open + 1, close - open - 1)));
  }
  return std::string(trimmed);
}

}  // namespace letterwise::HeaderText
