#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::VisibleText {
namespace {

bool isCollapsedWhitespace(char32_t c) { return c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20; }

// Characters that some renderers draw as nothing although they are not default-ignorable:
// Hangul fillers, line and paragraph separators, interlinear annotation marks, soft hyphen.
bool isAlwaysLabelled(char32_t c) {
  switch (c) {
    case 0x00AD: case 0x115F: case 0x1160: case 0x2028: case 0x2029:
    case 0x3164: case 0xFFA0: case 0xFFF9: case 0xFFFA: case 0xFFFB:
      return true;
    default:
      return false;
  }
}

// Composed emoji and ideographic variants need these to look right in running text.
bool keptInProse(char32_t c) {
  return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

void appendLabel(std::string& out, char32_t c) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (std::uint32_t value = c; value != 0 || hex.size() < 4; value >>= 4) hex.insert(hex.begin(), digits[value & 0xF]);
  out += "\u27E8U+";
  out += hex;
  out += "\u27E9";
}

// Selects how the character before it is drawn (an emoji in colour) and hides nothing.
bool isVariationSelector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

bool isNameSpace(char32_t c) { return c != 0x09 && unicode::isSpaceOrTab(c); }

// In a name every control counts, the line ends and tabs included.
bool isLabelledInName(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0D || isLabelled(c, Strictness::identifier);
}

}  // namespace

std::string make(std::string_view text, Strictness strictness, std::optional<std::int64_t> maxLength) {
  std::string out;
  std::int64_t shown = 0;
  std::int64_t seen = 0;
  bool spacePending = false;
  // The walk is bounded by the text itself; each step consumes at least one byte.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8CodePointAt(text, i);
    i = step.end;
    const char32_t c = step.codePoint;
    ++seen;
    if (maxLength && shown >= *maxLength) continue;
    if (isCollapsedWhitespace(c)) {
      if (!out.empty()) spacePending = true;
      continue;
    }
    if (spacePending) {
      out += ' ';
      spacePending = false;
    }
    ++shown;
    if (isLabelled(c, strictness)) {
      appendLabel(out, c);
    } else {
      appendCodePoint(out, c);
    }
  }
  if (maxLength && shown >= *maxLength && seen > shown) {
    out += "\u2026 (";
    out += std::to_string(seen - shown);
    out += " more characters not shown)";
  }
  return out;
}

std::string name(std::string_view text, std::optional<std::int64_t> maxLength) {
  std::string out;
  std::int64_t shown = 0;
  std::int64_t represented = 0;  // code points written out, each on its own or in a run
  std::int64_t seen = 0;
  std::int64_t spaces = 0;  // the run of spaces not yet written
  char32_t lastSpace = U' ';
  const auto full = [&] { return maxLength && shown >= *maxLength; };
  const auto flushSpaces = [&](bool atEnd) {
    if (spaces == 0 || full()) return;
    ++shown;
    represented += spaces;
    if (spaces == 1 && !out.empty() && !atEnd) {
      appendCodePoint(out, lastSpace);
    } else {
      if (!out.empty()) out += ' ';
      out += "\u27E8" + std::to_string(spaces) + (spaces == 1 ? " space\u27E9" : " spaces\u27E9");
      if (!atEnd) out += ' ';
    }
    spaces = 0;
  };
  // The walk is bounded by the text itself; each step consumes at least one byte.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8CodePointAt(text, i);
    i = step.end;
    const char32_t c = step.codePoint;
    ++seen;
    if (isNameSpace(c)) {
      ++spaces;
      lastSpace = c;
      continue;
    }
    flushSpaces(false);
    if (full()) continue;
    ++shown;
    ++represented;
    if (isLabelledInName(c)) {
      appendLabel(out, c);
    } else {
      appendCodePoint(out, c);
    }
  }
  flushSpaces(true);
  if (seen > represented) {
    out += "\u2026 (";
    out += std::to_string(seen - represented);
    out += " more characters not shown)";
  }
  return out;
}

std::string sentence(std::string_view text) { return labelling(text, isLabelledInName); }

std::vector<std::string> invisibleCharacters(std::string_view name) {
  const auto isInvisible = [](char32_t c) {
    return isLabelledInName(c) && !isReorderingControl(c) && !isVariationSelector(c);
  };
  std::set<char32_t> found;
  // A message can name a hundred thousand attachments, nearly always in ASCII: its characters
  // are looked up in a table the same test made once.
  static const auto asciiInvisible = [&] {
    std::array<bool, 0x80> table{};
    for (char32_t c = 0; c < table.size(); ++c) table[c] = isInvisible(c);
    return table;
  }();
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    for (char c : name)
      if (asciiInvisible[static_cast<unsigned char>(c)]) found.insert(static_cast<char32_t>(c));
  } else {
    for (char32_t c : utf8ToCodePoints(name))
      if (isInvisible(c)) found.insert(c);
  }
  std::vector<std::string> labels;
  labels.reserve(found.size());
  for (char32_t c : found) labels.push_back(label(c));
  std::sort(labels.begin(), labels.end());
  return labels;
}

std::string label(char32_t c) {
  std::string out;
  appendLabel(out, c);
  return out;
}

std::string labelling(std::string_view text, bool (*labelled)(char32_t), std::size_t maxLabels) {
  std::string out;
  out.reserve(text.size());
  std::size_t labels = 0;
  // The walk is bounded by the text itself; each step consumes at least one byte.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8CodePointAt(text, i);
    if (labelled(step.codePoint)) {
      if (labels++ == maxLabels) break;
      appendLabel(out, step.codePoint);
    } else {
      out.append(text.substr(i, step.end - i));
    }
    i = step.end;
  }
  return out;
}

bool isLabelled(char32_t c, Strictness strictness) {
  if (c < 0x20) return true;  // whitespace was taken out before
  if (c >= 0x7F && c <= 0x9F) return true;
  if (isAlwaysLabelled(c) || isBidiControl(c)) return true;
  if (!unicode::isDefaultIgnorable(c)) return false;
  return !(strictness == Strictness::prose && keptInProse(c));
}

bool isBidiControl(char32_t c) { return c == 0x061C || c == 0x200E || c == 0x200F || isReorderingControl(c); }

bool isReorderingControl(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

}  // namespace letterwise::VisibleText
