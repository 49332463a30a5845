#include "LetterwiseKit/HTML/HTMLReducer.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using Run = HTMLReducer::Run;
using Role = Run::Role;
using Paragraph = HTMLReducer::Paragraph;
using Attributes = HTMLAttributes;

// The style an element gives the text inside it; each is counted by how many open elements
// give it.
enum class TextStyle : std::uint8_t { none, bold, italic, underline, strikethrough, monospace };
constexpr std::size_t textStyleCount = 6;

// How an element breaks the text around it.
enum class Block : std::uint8_t {
  none,
  spaced,  // a blank line before and after
  tight,   // a line break before and after
};

struct Element {
  std::string_view name;
  Block block = Block::none;
  TextStyle style = TextStyle::none;
  bool isVoid = false;        // no content and no end tag; never opens a dropped subtree
  bool dropsSubtree = false;  // dropped with everything inside it
};

// The cap counts characters, but one character can be a pile of millions of combining marks,
// which would pass the cap whole and take the layout seconds. A grapheme longer than this many
// bytes counts each of its bytes, so the cap bounds what is shown in bytes as well.
constexpr std::size_t longGrapheme = 64;

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Printable characters that are each a grapheme of their own, whatever stands beside them:
// none of them extends, joins or is joined, and none is a control.
bool standsAlone(char32_t c) {
  return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0x2FF && c != 0xAD) || (c >= 0x2010 && c <= 0x2027) ||
         (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20C0);
}

// How many characters the text holds when each is a grapheme of its own (most words of the
// Latin scripts), found without the break iterator; none otherwise.
std::optional<std::size_t> aloneCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) {
    const Utf8Step step = utf8CodePointAt(text, at);
    if (!standsAlone(step.codePoint)) return std::nullopt;
    at = step.end;
  }
  return count;
}

std::size_t shownCount(std::string_view text) {
  if (isAscii(text)) return unicode::graphemeCount(text);
  if (const auto count = aloneCount(text)) return *count;
  std::size_t count = 0;
  unicode::forEachGrapheme(text, [&](std::size_t start, std::size_t end) {
    count += end - start > longGrapheme ? end - start : 1;
  });
  return count;
}

// The bytes of the longest prefix that counts at most `count`; a long grapheme may be cut, at a
// code point.
std::size_t shownPrefixLength(std::string_view text, std::size_t count) {
  if (isAscii(text)) return unicode::graphemePrefixLength(text, count);
  std::size_t taken = 0;
  std::optional<std::size_t> prefix;
  unicode::forEachGrapheme(text, [&](std::size_t start, std::size_t end) {
    if (prefix) return;
    const std::size_t weight = end - start > longGrapheme ? end - start : 1;
    if (taken + weight <= count) {
      taken += weight;
      if (taken == count) prefix = end;
      return;
    }
    std::size_t cut = start + (count - taken);
    while (cut > start && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    prefix = cut;
  });
  return count == 0 ? 0 : prefix.value_or(text.size());
}

constexpr Block spaced = Block::spaced;
constexpr Block tight = Block::tight;
constexpr Block none = Block::none;

// Every element the reducer treats apart from plain inline text, sorted by name.
constexpr std::array<Element, 89> elements{{
    {"address", tight, TextStyle::none, false, false},
    {"applet", none, TextStyle::none, false, true},
    {"area", none, TextStyle::none, true, false},
    {"article", tight, TextStyle::none, false, false},
    {"aside", tight, TextStyle::none, false, false},
    {"audio", none, TextStyle::none, false, true},
    {"b", none, TextStyle::bold, false, false},
    {"base", none, TextStyle::none, true, false},
    {"blockquote", spaced, TextStyle::none, false, false},
    {"body", tight, TextStyle::none, false, false},
    {"br", none, TextStyle::none, true, false},
    {"button", none, TextStyle::none, false, true},
    {"canvas", none, TextStyle::none, false, true},
    {"caption", tight, TextStyle::none, false, false},
    {"center", tight, TextStyle::none, false, false},
    {"cite", none, TextStyle::italic, false, false},
    {"code", none, TextStyle::monospace, false, false},
    {"col", none, TextStyle::none, true, false},
    {"datalist", none, TextStyle::none, false, true},
    {"dd", tight, TextStyle::none, false, false},
    {"del", none, TextStyle::strikethrough, false, false},
    {"details", tight, TextStyle::none, false, false},
    {"dfn", none, TextStyle::italic, false, false},
    {"dialog", tight, TextStyle::none, false, false},
    {"dir", tight, TextStyle::none, false, false},
    {"div", tight, TextStyle::none, false, false},
    {"dl", spaced, TextStyle::none, false, false},
    {"dt", tight, TextStyle::none, false, false},
    {"em", none, TextStyle::italic, false, false},
    {"embed", none, TextStyle::none, true, true},
    {"fieldset", spaced, TextStyle::none, false, false},
    {"figcaption", tight, TextStyle::none, false, false},
    {"figure", spaced, TextStyle::none, false, false},
    {"footer", tight, TextStyle::none, false, false},
    {"form", tight, TextStyle::none, false, false},
    {"frameset", none, TextStyle::none, false, true},
    {"h1", spaced, TextStyle::none, false, false},
    {"h2", spaced, TextStyle::none, false, false},
    {"h3", spaced, TextStyle::none, false, false},
    {"h4", spaced, TextStyle::none, false, false},
    {"h5", spaced, TextStyle::none, false, false},
    {"h6", spaced, TextStyle::none, false, false},
    {"head", none, TextStyle::none, false, true},
    {"header", tight, TextStyle::none, false, false},
    {"hgroup", tight, TextStyle::none, false, false},
    {"hr", spaced, TextStyle::none, true, false},
    {"html", tight, TextStyle::none, false, false},
    {"i", none, TextStyle::italic, false, false},
    {"img", none, TextStyle::none, true, false},
    {"input", none, TextStyle::none, true, false},
    {"ins", none, TextStyle::underline, false, false},
    {"kbd", none, TextStyle::monospace, false, false},
    {"legend", tight, TextStyle::none, false, false},
    {"li", tight, TextStyle::none, false, false},
    {"link", none, TextStyle::none, true, false},
    {"main", tight, TextStyle::none, false, false},
    {"map", none, TextStyle::none, false, true},
    {"math", none, TextStyle::none, false, true},
    {"menu", tight, TextStyle::none, false, false},
    {"meta", none, TextStyle::none, true, false},
    {"nav", tight, TextStyle::none, false, false},
    {"object", none, TextStyle::none, false, true},
    {"ol", spaced, TextStyle::none, false, false},
    {"optgroup", tight, TextStyle::none, false, false},
    {"p", spaced, TextStyle::none, false, false},
    {"param", none, TextStyle::none, true, false},
    {"pre", spaced, TextStyle::none, false, false},
    {"s", none, TextStyle::strikethrough, false, false},
    {"samp", none, TextStyle::monospace, false, false},
    {"section", tight, TextStyle::none, false, false},
    {"select", none, TextStyle::none, false, true},
    {"source", none, TextStyle::none, true, false},
    {"strike", none, TextStyle::strikethrough, false, false},
    {"strong", none, TextStyle::bold, false, false},
    {"summary", tight, TextStyle::none, false, false},
    {"svg", none, TextStyle::none, false, true},
    {"table", spaced, TextStyle::none, false, false},
    {"tbody", tight, TextStyle::none, false, false},
    {"template", none, TextStyle::none, false, true},
    {"tfoot", tight, TextStyle::none, false, false},
    {"thead", tight, TextStyle::none, false, false},
    {"tr", tight, TextStyle::none, false, false},
    {"track", none, TextStyle::none, true, false},
    {"tt", none, TextStyle::monospace, false, false},
    {"u", none, TextStyle::underline, false, false},
    {"ul", spaced, TextStyle::none, false, false},
    {"var", none, TextStyle::italic, false, false},
    {"video", none, TextStyle::none, false, true},
    {"wbr", none, TextStyle::none, true, false},
}};
static_assert(std::is_sorted(elements.begin(), elements.end(),
                             [](const Element& a, const Element& b) { return a.name < b.name; }));

// Any other element is plain inline text.
const Element& elementOf(std::string_view name) {
  static constexpr Element plain{};
  // Asked twice for every tag (what is shown, then how): one hash beats the seven comparisons
  // of a search through the table.
  static const auto byName = [] {
    std::unordered_map<std::string_view, const Element*> map;
    for (const Element& element : elements) map.emplace(element.name, &element);
    return map;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? plain : *it->second;
}

constexpr std::string_view cellSeparator = " | ";
constexpr std::string_view objectReplacement = "\xEF\xBF\xBC";  // U+FFFC

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// No non-ASCII character lower-cases to one of these letters, so an ASCII comparison is the
// full Unicode one here.
bool hasClickableScheme(std::string_view href) {
  return startsWithIgnoringAsciiCase(href, "http://") || startsWithIgnoringAsciiCase(href, "https://") ||
         startsWithIgnoringAsciiCase(href, "mailto:");
}

// Lower-case with every white-space character removed: how style values are matched.
std::string withoutWhiteSpace(std::string_view utf8) {
  return unicode::removeScalars(unicode::toLowerFull(utf8), unicode::isWhiteSpace);
}

// A number the way style-free mail writes sizes: an optional sign, decimal or hexadecimal
// digits with an exponent, or "inf" and "nan"; nothing around it.
std::optional<double> parseDouble(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  auto format = std::chars_format::general;
  if (startsWithIgnoringAsciiCase(text, "0x")) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  }
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

// ---- Inline style declarations ----

bool isCSSWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimCSS(std::string_view text) {
  while (!text.empty() && isCSSWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isCSSWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A declaration's text with its comments taken out and its escapes undone ("displ\61y"),
// as a style sheet reader sees it.
std::string unescapedCSS(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
      continue;
    }
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i++];
      continue;
    }
    ++i;
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < 6 && i + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + digits]))) {
      const char d = text[i + digits];
      value = value * 16 + static_cast<std::uint32_t>(d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
      ++digits;
    }
    if (digits == 0) {
      out += text[i++];
      continue;
    }
    i += digits;
    if (i < text.size() && isCSSWhiteSpace(text[i])) ++i;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
    appendCodePoint(out, static_cast<char32_t>(value));
  }
  return out;
}

// Calls `declare(name, value, important)` for each declaration of a style attribute, in
// order: the name lower-cased (ASCII only) and trimmed, the value lower-cased and trimmed with
// "!important" taken off. A semicolon inside quotes or brackets ends nothing.
template <typename Declare>
void forEachDeclaration(std::string_view style, Declare declare) {
  std::size_t start = 0;
  char quote = 0;
  int brackets = 0;
  for (std::size_t i = 0; i <= style.size(); ++i) {
    const char c = i < style.size() ? style[i] : ';';
    if (i + 1 < style.size() && c == '\\') {
      ++i;
      continue;
    }
    if (quote != 0) {
      if (c == quote) quote = 0;
      if (i < style.size()) continue;
    } else if (c == '"' || c == '\'') {
      quote = c;
      continue;
    } else if (c == '(') {
      ++brackets;
      continue;
    } else if (c == ')') {
      if (brackets > 0) --brackets;
      continue;
    } else if (c == '/' && i + 1 < style.size() && style[i + 1] == '*') {
      const std::size_t end = style.find("*/", i + 2);
      i = end == std::string_view::npos ? style.size() - 1 : end + 1;
      continue;
    }
    if (c != ';' || (brackets > 0 && i < style.size())) continue;
    const std::string declaration = unescapedCSS(style.substr(start, i - start));
    start = i + 1;
    brackets = 0;
    const std::size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;
    std::string value = asciiLower(trimCSS(std::string_view(declaration).substr(colon + 1)));
    const std::size_t bang = value.rfind('!');
    const bool important = bang != std::string::npos && trimCSS(std::string_view(value).substr(bang + 1)) == "important";
    if (important) value = std::string(trimCSS(std::string_view(value).substr(0, bang)));
    declare(asciiLower(trimCSS(std::string_view(declaration).substr(0, colon))), value, important);
  }
}

// A CSS number with an optional unit or percent sign ("0", "-0.0px", ".0em", "0%").
std::optional<double> cssNumber(std::string_view value) {
  std::size_t end = 0;
  if (end < value.size() && (value[end] == '+' || value[end] == '-')) ++end;
  const std::size_t digitsStart = end;
  bool digit = false;
  while (end < value.size() && (std::isdigit(static_cast<unsigned char>(value[end])) || value[end] == '.')) {
    digit = digit || value[end] != '.';
    ++end;
  }
  if (!digit) return std::nullopt;
  std::string_view unit = value.substr(end);
  if (unit != "%" && !std::all_of(unit.begin(), unit.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::nullopt;
  double number = 0;
  const std::string_view digits = value.substr(digitsStart, end - digitsStart);
  auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || at != digits.data() + digits.size()) return std::nullopt;
  return value.front() == '-' ? -number : number;
}

// Whether a style hides its element's text from a reader: no layout, no visibility, no size
// or no opacity. Only a property's own name counts ("x-display" is not "display"), and a later
// declaration of a property replaces an earlier one unless only the earlier is important.
bool styleHides(std::string_view style) {
  enum Property { display, visibility, fontSize, opacity, msoHide, count };
  struct Declared {
    bool hides = false;
    bool important = false;
    bool set = false;
  };
  std::array<Declared, count> declared{};
  forEachDeclaration(style, [&](const std::string& name, const std::string& value, bool important) {
    Property property;
    bool hides = false;
    if (name == "display") {
      property = display, hides = value == "none";
    } else if (name == "visibility") {
      property = visibility, hides = value == "hidden" || value == "collapse";
    } else if (name == "font-size") {
      const auto size = cssNumber(value);
      property = fontSize, hides = size && *size == 0;
    } else if (name == "opacity") {
      const auto level = cssNumber(value);
      property = opacity, hides = level && *level <= 0;
    } else if (name == "mso-hide") {
      property = msoHide, hides = value == "all";
    } else {
      return;
    }
    Declared& slot = declared[property];
    if (!slot.set || important || !slot.important) slot = {hides, important, true};
  });
  return std::any_of(declared.begin(), declared.end(), [](const Declared& d) { return d.hides; });
}

// Saturates instead of overflowing on absurd list numbers such as start="9223372036854775807".
std::int64_t plusOne(std::int64_t value) {
  return value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
}

// A size attribute as written: spaces and tabs around it and every "px" ignored.
std::optional<double> dimension(const std::string* value) {
  if (!value) return std::nullopt;
  std::string text = unicode::trimSpacesAndTabs(*value);
  for (std::size_t at = text.find("px"); at != std::string::npos; at = text.find("px", at)) text.erase(at, 2);
  return parseDouble(text);
}

bool isOverride(char32_t c) { return c == 0x202D || c == 0x202E; }

bool isHiddenInLinkText(char32_t c) {
  return c != '\t' && c != '\n' && c != '\r' && VisibleText::isLabelled(c, VisibleText::Strictness::prose);
}

// The joiners and variation selectors a composed emoji needs: nothing else in a link's text.
bool composesEmoji(char32_t c) { return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

// A link's text with every character drawn as nothing or turning text around labelled. A
// joiner or variation selector stays only inside a composed emoji, after a symbol or another
// of them: after a host's letter or digit ("bank.example" and U+FE0F) it hides something.
std::string linkTextForm(std::string_view text, std::size_t maxLabels) {
  std::string out;
  out.reserve(text.size());
  std::size_t labels = 0;
  bool afterSymbol = false;
  // The walk is bounded by the text itself; each step consumes at least one byte.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8CodePointAt(text, i);
    const char32_t c = step.codePoint;
    const bool composing = composesEmoji(c) && afterSymbol;
    if (!composing && (isHiddenInLinkText(c) || composesEmoji(c))) {
      if (labels++ == maxLabels) break;
      out += VisibleText::label(c);
      afterSymbol = false;
    } else {
      out.append(text.substr(i, step.end - i));
      afterSymbol = composing || (c >= 0x80 && !unicode::isAlphabetic(c) && !unicode::isDecimalDigit(c) &&
                                  !unicode::isWhiteSpaceOrNewline(c));
    }
    i = step.end;
  }
  return out;
}

// A link's text is where a trick hides (an address with a zero-width space or a reversed
// extension in it), so there every character drawn as nothing or turning text around is
// shown by its code point, as the list of links shows it. Elsewhere only the overrides are:
// they alone draw letters backwards, and would turn the destination written after a link
// around with them, while the marks, joiners and isolates that right-to-left and composed
// text needs stay as written (and are closed before anything Letterwise writes).
std::string shownForm(std::string_view text, bool inLink, std::size_t maxLabels = std::string_view::npos) {
  if (inLink) return linkTextForm(text, maxLabels);
  return VisibleText::labelling(text, isOverride, maxLabels);
}

// A picture's description is shown at most this long: it is a name, not a text.
constexpr std::int64_t maxDescription = 1000;

// A label ("⟨U+202E⟩") shows at least this many characters in place of one, so labels past
// this many would only be cut again; the one more than fits keeps the text marked as cut.
std::size_t labelsWithin(std::int64_t room) {
  constexpr std::int64_t labelLength = 8;
  return static_cast<std::size_t>(std::max<std::int64_t>(0, room) / labelLength + 1);
}

// The embeddings and isolates a run of body text leaves open, so that they can be closed
// before the paragraph ends or anything Letterwise writes follows: an embedding or isolate a
// sender leaves open would otherwise carry the words after it (a link's shown destination, a
// picture's name, a note) in its direction. Overrides never get here: they are labelled.
class OpenDirections {
 public:
  void feed(std::string_view text) {
    // Every one of these is E2 80 AA..AC or E2 81 A6..A9; most text holds no E2 at all.
    for (std::size_t at = text.find('\xE2'); at != std::string_view::npos && at + 2 < text.size();
         at = text.find('\xE2', at + 1)) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      const auto third = static_cast<unsigned char>(text[at + 2]);
      if (second == 0x80 && (third == 0xAA || third == 0xAB)) {
        open_.push_back(false);
      } else if (second == 0x80 && third == 0xAC) {
        // Closes the innermost embedding, unless an isolate was opened after it.
        if (!open_.empty() && !open_.back()) open_.pop_back();
      } else if (second == 0x81 && third >= 0xA6 && third <= 0xA8) {
        open_.push_back(true);
      } else if (second == 0x81 && third == 0xA9) {
        // Closes the innermost isolate with every embedding opened inside it.
        const auto isolate = std::find(open_.rbegin(), open_.rend(), true);
        if (isolate != open_.rend()) open_.erase(std::prev(isolate.base()), open_.end());
      }
    }
  }
  // The characters that close what is open, innermost first; afterwards nothing is open.
  std::string closers() {
    std::string out;
    out.reserve(open_.size() * 3);
    for (auto it = open_.rbegin(); it != open_.rend(); ++it) out += *it ? "\u2069" : "\u202C";
    open_.clear();
    return out;
  }
  bool any() const { return !open_.empty(); }

 private:
  std::vector<bool> open_;  // innermost last; true for an isolate
};

// A line of text with whatever it leaves open closed at its end.
std::string closedLine(std::string line) {
  OpenDirections open;
  open.feed(line);
  return line + open.closers();
}

// A picture's description, as every view writes it: white space collapsed as a reader
// collapses an attribute's, and then written as a name is, so that no override, isolate,
// invisible character or control in it reaches the screen raw.
std::string description(std::string_view alt, std::optional<std::int64_t> maxLength) {
  std::string collapsed;
  collapsed.reserve(alt.size());
  bool space = false;
  for (char c : alt) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      space = true;
      continue;
    }
    if (space && !collapsed.empty()) collapsed += ' ';
    space = false;
    collapsed += c;
  }
  return VisibleText::name(unicode::trimSpacesAndTabs(collapsed), maxLength);
}

std::string truncatedDisplay(std::string display) {
  if (unicode::graphemeCount(display) < 121) return display;
  display.resize(unicode::graphemePrefixLength(display, 120));
  // A label such as "⟨U+202E⟩" is cut whole or not at all.
  constexpr std::string_view opening = "\u27E8", closing = "\u27E9";
  const std::size_t open = display.rfind(opening);
  if (open != std::string::npos && display.find(closing, open) == std::string::npos) display.resize(open);
  return display + "\xE2\x80\xA6";
}

// Lower-case, without scheme and trailing slashes: the form in which a link's text and its
// destination are compared.
std::string bare(std::string_view text) {
  std::string out = unicode::toLowerFull(text);
  for (std::string_view scheme : {"https://", "http://", "mailto:"})
    if (startsWith(out, scheme)) out.erase(0, scheme.size());
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::string withoutWWW(std::string text) {
  if (startsWith(text, "www.")) text.erase(0, 4);
  return text;
}

Run plainRun(std::string text) {
  Run run;
  run.text = std::move(text);
  return run;
}

Paragraph blankParagraph(int quoteDepth) {
  Paragraph paragraph;
  paragraph.quoteDepth = std::min(quoteDepth, HTMLReducer::maxNestingDepth);
  return paragraph;
}

// Keeps an empty paragraph only after one with text, and none at the end.
std::vector<Paragraph> trimmed(std::vector<Paragraph> paragraphs) {
  std::vector<Paragraph> kept;
  kept.reserve(paragraphs.size());
  for (auto& paragraph : paragraphs) {
    if (!paragraph.isEmpty() || (!kept.empty() && !kept.back().isEmpty())) kept.push_back(std::move(paragraph));
  }
  while (!kept.empty() && kept.back().isEmpty()) kept.pop_back();
  return kept;
}

class Builder {
 public:
  explicit Builder(std::int64_t maxCharacters) : maxCharacters_(maxCharacters) {}

  void take(const HTMLToken& token);
  bool truncated() const { return truncated_; }
  HTMLReducer::Result finish();

 private:
  // How many open elements give each style; bold counts only the elements that embolden.
  using StyleDepths = std::array<int, textStyleCount>;
  struct Scope {
    std::string name;
    std::size_t boldDepth = 0;  // the size of boldStack_ when the scope opened
    StyleDepths styleDepths{};
  };
  struct ListContext {
    bool ordered = false;
    std::int64_t next = 1;
  };
  void start(const std::string& tagName, const Attributes& attributes);
  void end(const std::string& tagName);
  void appendText(std::string_view text);
  void appendWord(std::string_view word) { appendRun(std::string(word), Role::body); }
  void appendRun(std::string text, Role role, std::optional<std::string> href = std::nullopt,
                 std::optional<Run::InlineImage> image = std::nullopt);
  void addToCurrent(Run run);
  void endLine(bool keepEmpty);
  void closeScope(std::initializer_list<std::string_view> names);
  void popScopesTo(std::size_t index);
  void pushScope(const std::string& name);
  void closeLink();
  void resetLink();
  void image(const Attributes& attributes);
  void popBold();
  void appendBlankAfterText();
  Run::Style style() const;
  int innermostSaved(TextStyle style) const {
    return scopes_.empty() ? 0 : scopes_.back().styleDepths[static_cast<std::size_t>(style)];
  }
  int& depth(TextStyle style) { return styleDepths_[static_cast<std::size_t>(style)]; }
  bool innermostScopeIs(std::initializer_list<std::string_view> names) const;
  std::vector<std::size_t>* scopeIndex(std::string_view name);

  std::vector<Paragraph> paragraphs_;
  Paragraph current_;
  bool pendingSpace_ = false;
  std::int64_t characters_ = 0;
  std::int64_t maxCharacters_;
  bool truncated_ = false;
  std::int64_t omittedImages_ = 0;
  std::int64_t flattened_ = 0;
  // Whether each open "b" or "strong" emboldens, innermost last.
  std::vector<bool> boldStack_;
  StyleDepths styleDepths_{};
  int pre_ = 0;
  std::vector<Scope> scopes_;
  // Where the open scopes of each name stand in scopes_, innermost last, so that closing a
  // cell or a table finds its scope without walking a long list of open scopes.
  std::vector<std::size_t> tableScopes_, captionScopes_, tdScopes_, thScopes_;
  int quoteDepth_ = 0;
  std::optional<int> headingLevel_;
  std::vector<ListContext> lists_;
  std::optional<std::string> pendingMarker_;
  HTMLReducer::Visibility visibility_;
  std::optional<std::string> linkHref_;
  std::optional<std::string> linkURL_;
  std::string linkText_;
  OpenDirections openDirections_;
  void closeDirections();
};

void Builder::take(const HTMLToken& token) {
  if (!visibility_.shows(token)) return;
  switch (token.kind) {
    case HTMLToken::Kind::endTag:
      end(token.name);
      return;
    case HTMLToken::Kind::startTag:
      start(token.name, token.attributes);
      return;
    case HTMLToken::Kind::text:
      appendText(token.text);
      return;
  }
}

HTMLReducer::Result Builder::finish() {
  closeLink();  // a link never closed shows its destination too
  endLine(false);
  HTMLReducer::Result result;
  result.paragraphs = trimmed(std::move(paragraphs_));
  result.omittedImages = omittedImages_;
  result.truncated = truncated_;
  result.flattenedParagraphs = flattened_;
  result.hiddenText = visibility_.hidText();
  return result;
}

void Builder::appendBlankAfterText() {
  if (!paragraphs_.empty() && !paragraphs_.back().isEmpty()) paragraphs_.push_back(blankParagraph(quoteDepth_));
}

void Builder::start(const std::string& tagName, const Attributes& attributes) {
  // Compared as a view, which weighs the lengths first: a body of a hundred thousand tags
  // goes through the names below for each.
  const std::string_view name = tagName;
  if (HTMLTokenizer::isRawText(name)) return;
  const Element& element = elementOf(name);
  if (element.block == Block::spaced) {
    endLine(false);
    appendBlankAfterText();
  } else if (element.block == Block::tight) {
    endLine(false);
  }

  if (name == "br") {
    endLine(true);
  } else if (name == "hr") {
    // A rule costs one character of the budget, so that a flood of rules ends like a flood
    // of text.
    if (characters_ + 1 > maxCharacters_) {
      truncated_ = true;
      return;
    }
    ++characters_;
    Paragraph rule;
    rule.kind = Paragraph::Kind::rule;
    rule.quoteDepth = std::min(quoteDepth_, HTMLReducer::maxNestingDepth);
    paragraphs_.push_back(std::move(rule));
    endLine(false);
    paragraphs_.push_back(blankParagraph(quoteDepth_));
  } else if (element.style == TextStyle::bold) {
    bool bold = HTMLReducer::emboldens(attributes);
    boldStack_.push_back(bold);
    if (bold) ++depth(TextStyle::bold);
  } else if (element.style != TextStyle::none) {
    ++depth(element.style);
  } else if (name == "pre") {
    ++pre_;
  } else if (name == "blockquote") {
    ++quoteDepth_;
  } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    headingLevel_ = name[1] - '0';
  } else if (name == "ul" || name == "menu" || name == "dir") {
    lists_.push_back({false, 1});
  } else if (name == "ol") {
    const std::string* start = attributes.count("start") ? &attributes.at("start") : nullptr;
    std::optional<std::int64_t> first = start ? parseDecimalInteger(*start) : std::nullopt;
    lists_.push_back({true, first.value_or(1)});
  } else if (name == "li") {
    if (!lists_.empty() && lists_.back().ordered) {
      pendingMarker_ = std::to_string(lists_.back().next) + ".";
      lists_.back().next = plusOne(lists_.back().next);
    } else {
      pendingMarker_ = "\xE2\x80\xA2";  // •
    }
  } else if (name == "td" || name == "th") {
    if (innermostScopeIs({"td", "th"})) closeScope({"td", "th"});
    pushScope(tagName);
    if (!current_.isEmpty()) {
      pendingSpace_ = false;
      appendRun(std::string(cellSeparator), Role::placeholder);
    }
  } else if (name == "table" || name == "caption") {
    pushScope(tagName);
  } else if (name == "a") {
    // A link left open still shows where it leads before the next one takes over.
    closeLink();
    auto href = attributes.find("href");
    linkHref_ = href == attributes.end() ? std::nullopt : std::optional<std::string>(href->second);
    linkText_.clear();
    linkURL_ = HTMLReducer::clickableHref(linkHref_);
  } else if (name == "img") {
    image(attributes);
  } else if (name == "q") {
    appendText("\xE2\x80\x9C");  // “
  }
}

void Builder::end(const std::string& tagName) {
  const std::string_view name = tagName;  // as in start
  const Element& element = elementOf(name);
  if (element.style == TextStyle::bold) {
    bool pop = scopes_.empty() ? !boldStack_.empty() : scopes_.back().boldDepth < boldStack_.size();
    if (pop) popBold();
  } else if (element.style != TextStyle::none) {
    // An end tag inside a cell or a table never ends a style opened outside it.
    depth(element.style) = std::max(depth(element.style) - 1, innermostSaved(element.style));
  } else if (name == "td" || name == "th") {
    closeScope({"td", "th"});
  } else if (name == "tr") {
    if (innermostScopeIs({"td", "th"})) closeScope({"td", "th"});
  } else if (name == "caption") {
    closeScope({"caption"});
  } else if (name == "table") {
    if (innermostScopeIs({"td"})) closeScope({"td"});
    else if (innermostScopeIs({"th"})) closeScope({"th"});
    else if (innermostScopeIs({"caption"})) closeScope({"caption"});
    closeScope({"table"});
  } else if (name == "a") {
    closeLink();
  } else if (name == "q") {
    appendText("\xE2\x80\x9D");  // ”
  }

  if (element.block == Block::spaced) {
    endLine(false);
    appendBlankAfterText();  // before the quote depth drops: the blank line belongs to the quote
  } else if (element.block == Block::tight) {
    endLine(false);
  }

  if (name == "pre") {
    pre_ = std::max(pre_ - 1, 0);
  } else if (name == "blockquote") {
    quoteDepth_ = std::max(quoteDepth_ - 1, 0);
  } else if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
    headingLevel_.reset();
  } else if (name == "ul" || name == "ol" || name == "menu" || name == "dir") {
    if (!lists_.empty()) lists_.pop_back();
  } else if (name == "li") {
    pendingMarker_.reset();
  }
}

Run::Style Builder::style() const {
  auto given = [&](TextStyle style) { return styleDepths_[static_cast<std::size_t>(style)] > 0; };
  return {given(TextStyle::bold), given(TextStyle::italic), given(TextStyle::underline),
          given(TextStyle::strikethrough), given(TextStyle::monospace) || pre_ > 0};
}

void Builder::popBold() {
  if (boldStack_.empty()) return;
  if (boldStack_.back()) --depth(TextStyle::bold);
  boldStack_.pop_back();
}

bool Builder::innermostScopeIs(std::initializer_list<std::string_view> names) const {
  if (scopes_.empty()) return false;
  for (std::string_view n : names)
    if (scopes_.back().name == n) return true;
  return false;
}

std::vector<std::size_t>* Builder::scopeIndex(std::string_view name) {
  if (name == "table") return &tableScopes_;
  if (name == "caption") return &captionScopes_;
  if (name == "td") return &tdScopes_;
  if (name == "th") return &thScopes_;
  return nullptr;
}

void Builder::pushScope(const std::string& name) {
  if (auto* index = scopeIndex(name)) index->push_back(scopes_.size());
  scopes_.push_back({name, boldStack_.size(), styleDepths_});
}

// Closes the innermost open scope named in `names`, with everything opened inside it. A
// table shields the cells outside it: a table that is not itself named stops the search.
void Builder::closeScope(std::initializer_list<std::string_view> names) {
  std::optional<std::size_t> found;
  auto consider = [&](const std::vector<std::size_t>& index) {
    if (!index.empty() && (!found || index.back() > *found)) found = index.back();
  };
  consider(tableScopes_);
  for (std::string_view name : names)
    if (auto* index = scopeIndex(name)) consider(*index);
  if (!found) return;
  const Scope& scope = scopes_[*found];
  if (scope.name == "table" && std::find(names.begin(), names.end(), "table") == names.end()) return;
  while (boldStack_.size() > scope.boldDepth) popBold();
  styleDepths_ = scope.styleDepths;
  popScopesTo(*found);
}

void Builder::popScopesTo(std::size_t index) {
  scopes_.resize(index);
  for (auto* list : {&tableScopes_, &captionScopes_, &tdScopes_, &thScopes_})
    while (!list->empty() && list->back() >= index) list->pop_back();
}

void Builder::appendText(std::string_view text) {
  const std::string s =
      shownForm(HTMLReducer::displayable(text), linkHref_.has_value(), labelsWithin(maxCharacters_ - characters_));
  if (pre_ < 1) {
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      char c = s[i];
      if (c != '\t' && c != '\n' && c != '\f' && c != '\r' && c != ' ') continue;
      if (i > wordStart) appendWord(std::string_view(s).substr(wordStart, i - wordStart));
      pendingSpace_ = true;
      wordStart = i + 1;
    }
    if (wordStart < s.size()) appendWord(std::string_view(s).substr(wordStart));
    return;
  }
  std::string unified;
  unified.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    unified += s[i];
  }
  std::size_t pieceStart = 0;
  for (bool first = true;; first = false) {
    std::size_t lf = unified.find('\n', pieceStart);
    std::string_view piece = std::string_view(unified).substr(pieceStart, lf == std::string::npos ? std::string::npos : lf - pieceStart);
    if (!first) endLine(true);
    if (!piece.empty()) appendWord(piece);
    if (lf == std::string::npos) break;
    pieceStart = lf + 1;
  }
}

void Builder::closeDirections() {
  if (!openDirections_.any()) return;
  Run run;
  run.text = openDirections_.closers();
  run.style = style();
  run.href = linkURL_;
  addToCurrent(std::move(run));
}

void Builder::appendRun(std::string text, Role role, std::optional<std::string> href,
                        std::optional<Run::InlineImage> image) {
  if (truncated_ || text.empty()) return;
  if (role != Role::body) closeDirections();
  // A picture's run is its one object character, one character with or without a space
  // before it: a body of many thousands of pictures need not ask the break iterator so.
  const bool picture = role == Role::inlineImage && text == objectReplacement;
  const auto length = picture ? std::int64_t{1} : static_cast<std::int64_t>(shownCount(text));
  if (characters_ + length > maxCharacters_) {
    truncated_ = true;
    const std::int64_t room = maxCharacters_ - characters_;
    if (room < 1) return;
    text.resize(shownPrefixLength(text, static_cast<std::size_t>(room)));
  }
  const bool first = current_.runs.empty();
  if (first) {
    current_.quoteDepth = std::min(quoteDepth_, HTMLReducer::maxNestingDepth);
    current_.listDepth =
        static_cast<int>(std::min<std::size_t>(lists_.size(), static_cast<std::size_t>(HTMLReducer::maxNestingDepth)));
    if (quoteDepth_ > HTMLReducer::maxNestingDepth ||
        lists_.size() > static_cast<std::size_t>(HTMLReducer::maxNestingDepth))
      ++flattened_;
    current_.listMarker = std::move(pendingMarker_);
    pendingMarker_.reset();
    if (pre_ > 0) {
      current_.kind = Paragraph::Kind::preformatted;
    } else if (headingLevel_) {
      current_.kind = Paragraph::Kind::heading;
      current_.headingLevel = *headingLevel_;
    }
  }
  const bool spaced = !first && pendingSpace_;
  pendingSpace_ = false;
  if (!href) href = linkURL_;

  Run run;
  run.role = role;
  run.href = std::move(href);
  if (role == Role::body) run.style = style();
  if (picture) {
    characters_ += 1 + std::int64_t{spaced};
  } else if (!truncated_ && !spaced) {
    characters_ += length;
  } else if (!truncated_ && static_cast<unsigned char>(text.front()) < 0x80) {
    // A space is a grapheme apart from the ASCII character after it.
    characters_ += length + 1;
  } else {
    characters_ += static_cast<std::int64_t>(shownCount(spaced ? " " + text : text));
  }
  if (role == Role::body && linkHref_) linkText_ += (spaced ? " " : "") + text;

  if (role == Role::inlineImage) {
    // A picture's run holds only its object character; the space before it goes into a
    // body run of its own, styled like the text around it.
    if (spaced) {
      Run space = run;
      space.role = Role::body;
      space.style = style();
      space.text = " ";
      addToCurrent(std::move(space));
    }
    run.text = std::move(text);
    run.image = std::move(image);
    current_.runs.push_back(std::move(run));
    return;
  }
  run.text = spaced ? " " + text : std::move(text);
  if (role == Role::body) openDirections_.feed(run.text);
  addToCurrent(std::move(run));
}

// Adjacent runs that look alike merge, so the renderers draw few runs.
void Builder::addToCurrent(Run run) {
  if (!current_.runs.empty()) {
    Run& last = current_.runs.back();
    if (last.role == run.role && last.role != Role::inlineImage && last.href == run.href && last.style == run.style) {
      last.text += run.text;
      return;
    }
  }
  current_.runs.push_back(std::move(run));
}

void Builder::endLine(bool keepEmpty) {
  closeDirections();
  // No cell separator ends a line, also when several merged into one run.
  while (!current_.runs.empty() && current_.runs.back().role == Role::placeholder) {
    std::string& text = current_.runs.back().text;
    if (text.size() < cellSeparator.size() || text.compare(text.size() - cellSeparator.size(), std::string::npos, cellSeparator) != 0)
      break;
    text.erase(text.size() - cellSeparator.size());
    if (text.empty()) current_.runs.pop_back();
  }
  if (!current_.isEmpty()) {
    paragraphs_.push_back(std::move(current_));
  } else if (keepEmpty && !paragraphs_.empty() && !paragraphs_.back().isEmpty()) {
    paragraphs_.push_back(blankParagraph(quoteDepth_));
  }
  current_ = Paragraph();
  pendingSpace_ = false;
}

void Builder::resetLink() {
  linkHref_.reset();
  linkURL_.reset();
  linkText_.clear();
}

void Builder::closeLink() {
  if (!linkHref_) return resetLink();
  const std::string h = unicode::trimWhiteSpaceAndNewlines(*linkHref_);
  if (h.empty() || !hasClickableScheme(h)) return resetLink();
  const bool mailto = startsWithIgnoringAsciiCase(h, "mailto:");
  const std::string shown = mailto ? h.substr(unicode::graphemePrefixLength(h, 7)) : h;
  const std::string t = unicode::trimWhiteSpaceAndNewlines(linkText_);
  if (bare(t) == bare(shown)) return resetLink();
  // An address written in its angle brackets (a header block's "<bob@example.com>") already
  // shows where the link goes.
  if (mailto && t.size() > 2 && t.front() == '<' && t.back() == '>' &&
      bare(std::string_view(t).substr(1, t.size() - 2)) == bare(shown))
    return resetLink();

  std::string display = shown;
  std::optional<std::string> linkHost = mailto ? std::nullopt : HTMLReducer::host(h);
  if (linkHost) {
    const std::string textForm = withoutWWW(bare(t));
    const std::string hostForm = withoutWWW(*linkHost);
    if (textForm == hostForm) return resetLink();
    if (startsWith(textForm, hostForm)) {
      char next = textForm.size() > hostForm.size() ? textForm[hostForm.size()] : '\0';
      if (next == '/' || next == '?' || next == '#') return resetLink();
    }
    display = *linkHost;
  }
  // The destination is shown as text, written as names are, so that what is drawn as
  // nothing or turns text around is seen for what it is; the href itself stays as written.
  display = truncatedDisplay(VisibleText::name(display));
  pendingSpace_ = false;
  std::string text = t.empty() ? "" : " ";
  text += mailto ? "<" + display + ">" : "(" + display + ")";
  appendRun(std::move(text), Role::linkTarget, h);
  resetLink();
}

void Builder::image(const Attributes& attributes) {
  auto attribute = [&](std::string_view name) -> const std::string* {
    auto it = attributes.find(name);
    return it == attributes.end() ? nullptr : &it->second;
  };
  std::optional<double> width = dimension(attribute("width"));
  std::optional<double> height = dimension(attribute("height"));
  // Tracking pixels vanish without a trace, whatever their source.
  if (width && *width <= 2 && height && *height <= 2) return;

  const std::string* altAttribute = attribute("alt");
  std::string alt = altAttribute ? description(HTMLReducer::displayable(*altAttribute), maxDescription) : std::string();
  const std::string* src = attribute("src");
  std::optional<std::string> id = HTMLReducer::contentID(src ? std::optional<std::string>(*src) : std::nullopt);
  if (id) {
    auto finite = [](std::optional<double> v) { return v && std::isfinite(*v) ? v : std::nullopt; };
    appendRun(std::string(objectReplacement), Role::inlineImage, std::nullopt,
              Run::InlineImage{std::move(*id), finite(width), finite(height), std::move(alt)});
    return;
  }
  // A picture written into the HTML itself is not loaded from anywhere, but neither is it
  // one of the message's parts that are checked and shown: it is named for what it is.
  if (src && startsWithIgnoringAsciiCase(unicode::trimWhiteSpaceAndNewlines(*src), "data:")) {
    appendRun("[image" + (alt.empty() ? std::string() : ": " + alt) + " \u2014 not shown: written into the HTML]",
              Role::placeholder);
    return;
  }
  ++omittedImages_;
  if (!alt.empty()) appendRun("[image: " + alt + "]", Role::placeholder);
}

}  // namespace

std::string HTMLReducer::Paragraph::text() const {
  std::string out;
  for (const auto& run : runs) out += run.text;
  return out;
}

bool HTMLReducer::Paragraph::isEmpty() const {
  if (kind == Kind::rule) return false;
  return std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.text.empty(); });
}

bool HTMLReducer::Result::hasVisibleText() const {
  return std::any_of(paragraphs.begin(), paragraphs.end(), [](const Paragraph& p) { return !p.isEmpty(); });
}

std::vector<HTMLReducer::Run::InlineImage> HTMLReducer::Result::inlineImages() const {
  std::vector<Run::InlineImage> images;
  for (const auto& paragraph : paragraphs)
    for (const auto& run : paragraph.runs)
      if (run.image) images.push_back(*run.image);
  return images;
}

HTMLReducer::Result HTMLReducer::reduce(std::string_view html) const {
  Builder builder(maxCharacters);
  HTMLTokenizer tokenizer{std::string(html)};
  // The tokenizer consumes input with every token, so this ends; the budget ends it early.
  while (auto token = tokenizer.next()) {
    builder.take(*token);
    if (builder.truncated()) break;
  }
  return builder.finish();
}

HTMLReducer::Result HTMLReducer::reduceText(std::string_view text) const {
  std::string unified;
  unified.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      unified += '\n';
    } else {
      unified += text[i];
    }
  }
  Result result;
  std::vector<Paragraph> paragraphs;
  std::int64_t total = 0;
  std::size_t lineStart = 0;
  // One paragraph per line; each pass consumes one line.
  while (lineStart <= unified.size()) {
    std::size_t lf = unified.find('\n', lineStart);
    std::size_t lineEnd = lf == std::string::npos ? unified.size() : lf;
    // Labelled before it is counted, so that the labels are held to the budget too.
    const std::string line = shownForm(std::string_view(unified).substr(lineStart, lineEnd - lineStart), false,
                                       labelsWithin(maxCharacters - total));
    const auto length = static_cast<std::int64_t>(shownCount(line));
    Paragraph paragraph;
    if (total + length > maxCharacters) {
      result.truncated = true;
      const std::int64_t room = maxCharacters - total;
      if (room >= 1) {
        std::string cut =
            closedLine(displayable(std::string_view(line).substr(0, shownPrefixLength(line, static_cast<std::size_t>(room)))));
        if (!cut.empty()) {
          paragraph.runs.push_back(plainRun(std::move(cut)));
          paragraphs.push_back(std::move(paragraph));
        }
      }
      break;
    }
    total += length + 1;
    std::string shown = closedLine(displayable(line));
    if (!shown.empty()) paragraph.runs.push_back(plainRun(std::move(shown)));
    paragraphs.push_back(std::move(paragraph));
    if (lf == std::string::npos) break;
    lineStart = lf + 1;
  }
  result.paragraphs = trimmed(std::move(paragraphs));
  return result;
}

std::optional<std::string> HTMLReducer::contentID(const std::optional<std::string>& source) {
  if (!source) return std::nullopt;
  const std::string text = unicode::trimWhiteSpaceAndNewlines(*source);
  if (unicode::graphemeCount(text) <= 4) return std::nullopt;
  const std::size_t schemeLength = unicode::graphemePrefixLength(text, 4);
  if (unicode::toLowerFull(std::string_view(text).substr(0, schemeLength)) != "cid:") return std::nullopt;
  std::string rest = text.substr(schemeLength);
  if (auto decoded = removingPercentEncoding(rest)) rest = std::move(*decoded);
  std::string id = unicode::trimScalars(rest, [](char32_t c) { return c == '<' || c == '>' || unicode::isWhiteSpaceOrNewline(c); });
  if (id.empty() || unicode::graphemeCount(id) > 998) return std::nullopt;
  return id;
}

std::optional<std::string> HTMLReducer::clickableHref(const std::optional<std::string>& href) {
  if (!href) return std::nullopt;
  std::string trimmedHref = unicode::trimWhiteSpaceAndNewlines(*href);
  if (trimmedHref.empty() || !hasClickableScheme(trimmedHref)) return std::nullopt;
  return trimmedHref;
}

std::optional<std::string> HTMLReducer::host(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#\\"));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') {
    std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    rest = rest.substr(0, close + 1);
  } else {
    rest = rest.substr(0, rest.find(':'));
  }
  std::string host = unicode::toLowerFull(unicode::trimWhiteSpaceAndNewlines(displayable(rest)));
  if (host.empty()) return std::nullopt;
  return host;
}

bool HTMLReducer::Visibility::shows(const Token& token) {
  if (!skip_) {
    if (token.kind != Token::Kind::startTag) return true;
    // The tokenizer has already skipped a raw-text element's content and swallowed its end
    // tag, so a skip opened for it would never close and would hide the rest of the body.
    if (HTMLTokenizer::isRawText(token.name)) return true;
    // A void element has no content to hide; a hidden picture is still a picture.
    const Element& element = elementOf(token.name);
    if (element.isVoid) return true;
    if (element.dropsSubtree) {
      skip_ = Skip{token.name, 1, false};
      return false;
    }
    if (!isHidden(token.attributes)) return true;
    skip_ = Skip{token.name, 1, true};
    return false;
  }
  if (skip_->hiddenByMessage && token.kind == Token::Kind::text && !hidText_ &&
      !unicode::trimWhiteSpaceAndNewlines(token.text).empty())
    hidText_ = true;
  if (token.kind == Token::Kind::endTag && token.name == skip_->name) {
    if (skip_->depth < 2)
      skip_.reset();
    else
      --skip_->depth;
    return false;
  }
  if (token.kind != Token::Kind::startTag) return false;
  if (token.name == skip_->name && !elementOf(token.name).isVoid) ++skip_->depth;
  // A head that was never closed ends where the body begins.
  if (skip_->name == "head" && token.name == "body") {
    skip_.reset();
    return shows(token);
  }
  return false;
}

bool HTMLReducer::isHidden(const Attributes& attributes) {
  if (attributes.count("hidden")) return true;
  auto style = attributes.find("style");
  return style != attributes.end() && styleHides(style->second);
}

bool HTMLReducer::emboldens(const Attributes& attributes) {
  auto style = attributes.find("style");
  if (style == attributes.end()) return true;
  const std::string compact = withoutWhiteSpace(style->second);
  constexpr std::string_view property = "font-weight:";
  std::size_t at = compact.find(property);
  if (at == std::string::npos) return true;
  std::string_view value = std::string_view(compact).substr(at + property.size());
  value = value.substr(0, value.find_first_of(";!"));
  if (value == "normal" || value == "lighter") return false;
  if (value.empty()) return true;
  if (auto weight = parseDecimalInteger(value)) return *weight >= 501;
  return true;
}

}  // namespace letterwise
