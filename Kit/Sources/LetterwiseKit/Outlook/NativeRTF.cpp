#include "LetterwiseKit/Outlook/NativeRTF.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise::NativeRTF {
namespace {

// \fromhtml is sought only in this shorter window; \*\htmltag and \ansicpg are sought in the
// longer one.
constexpr std::size_t modeWindow = 4096;
constexpr std::size_t keywordWindow = modeBytes;
// Deeper nesting is only counted, so no depth of braces costs memory.
constexpr std::size_t groupStackCap = 65536;

struct Group {
  bool htmlrtf = false;
  bool ignore = false;
  bool htmltag = false;
  std::int64_t uc = 1;
};

// Control words whose groups carry no body text.
constexpr std::array<std::string_view, 22> skipDestinations{
    "fonttbl", "colortbl", "colorschememapping", "stylesheet", "listtable", "listoverridetable",
    "revtbl",  "rsidtable", "rsidtbl",           "filetbl",    "info",      "pntext",
    "pntxta",  "pntxtb",   "generator",          "themedata",  "latentstyles", "datastore",
    "xmlnstbl", "mmathPr", "objdata",            "pict"};

struct Symbol {
  std::string_view word;
  std::u16string_view text;
};
constexpr std::array<Symbol, 13> symbolText{{
    {"par", u"\r\n"},
    {"line", u"\r\n"},
    {"tab", u"\t"},
    {"lquote", u"\u2018"},
    {"rquote", u"\u2019"},
    {"ldblquote", u"\u201C"},
    {"rdblquote", u"\u201D"},
    {"bullet", u"\u2022"},
    {"endash", u"\u2013"},
    {"emdash", u"\u2014"},
    {"emspace", u" "},
    {"enspace", u" "},
    {"qmspace", u" "},
}};

bool isWordChar(std::uint8_t b) { return ascii::isAlphanumeric(b) || b == '_'; }

std::size_t find(std::string_view haystack, std::string_view needle, std::size_t from = 0) {
  return haystack.find(needle, from);
}

// Accepts \fromhtml bare or with exactly 1: "\fromhtml1 " matches, while "\fromhtml0" and
// "\fromhtml10" are passed over and the search goes on behind them. A word that ends where the
// window ends counts as a match.
bool encapsulatesHtml(std::string_view rtf) {
  std::string_view head = rtf.substr(0, modeWindow);
  constexpr std::string_view word = "\\fromhtml";
  for (std::size_t at = find(head, word); at != std::string_view::npos; at = find(head, word, at + 1)) {
    std::size_t after = at + word.size();
    if (after >= head.size() || !isWordChar(head[after])) return true;
    if (head[after] == '1' && (after + 1 >= head.size() || !isWordChar(head[after + 1]))) return true;
  }
  return find(rtf.substr(0, keywordWindow), "\\*\\htmltag") != std::string_view::npos;
}

// The first \ansicpg with digits wins; one without digits is passed over. The word must lie in the
// window, but its digits may run on beyond it. With no declaration, code page 0 is looked up.
NativeTextDecoder::Encoding declaredEncoding(std::string_view rtf) {
  std::string_view head = rtf.substr(0, keywordWindow);
  constexpr std::string_view word = "\\ansicpg";
  for (std::size_t at = find(head, word); at != std::string_view::npos; at = find(head, word, at + 1)) {
    std::size_t digits = at + word.size();
    std::size_t end = digits;
    while (end < rtf.size() && ascii::isDigit(rtf[end])) ++end;
    if (end == digits) continue;
    JSString units(rtf.begin() + digits, rtf.begin() + end);
    return NativeCodepage::encoding(NJS::parseDecimal(units));
  }
  return NativeCodepage::encoding(0);
}

// The bytes that are text wherever they stand: all but line breaks, braces and backslashes.
constexpr std::array<bool, 256> plainText = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  for (const char c : {'\r', '\n', '{', '}', '\\'}) table[static_cast<std::uint8_t>(c)] = false;
  return table;
}();

// Good for one run, which moves the output away; warning_ is to be read after it. The stack starts
// with one group and a closing brace never pops the last one, so stack_.back() is valid even with
// surplus closing braces.
class Scanner {
 public:
  Scanner(std::string_view rtf, NativeTextDecoder::Encoding encoding) : rtf_(rtf), encoding_(encoding) {}

  JSString run() {
    std::size_t i = 0;
    const std::size_t n = rtf_.size();
    // Every branch advances i, so the input length bounds the loop.
    while (i < n) {
      const std::uint8_t b = rtf_[i];
      if (b == '\r' || b == '\n') {
        ++i;
      } else if (b == '{') {
        flush();
        if (stack_.size() < groupStackCap) {
          Group copy = stack_.back();
          // A group nested in an \htmltag group needs its own mark: under an inherited htmlrtf it
          // is hidden again without one.
          copy.htmltag = false;
          stack_.push_back(copy);
        } else {
          // Groups beyond the cap share the top entry's state. Closing braces use up this count
          // before they pop, which keeps the stored groups matched to their own braces.
          ++overflow_;
        }
        starred_ = false;
        ++i;
      } else if (b == '}') {
        flush();
        if (overflow_ > 0)
          --overflow_;
        else if (stack_.size() > 1)
          stack_.pop_back();
        ++i;
      } else if (b == '\\') {
        if (i + 1 >= n) break;
        if (!escape(i)) break;
      } else if (skip_ > 0) {
        // Fallback bytes go one at a time because take counts them down; takeRun does not look at
        // skip_.
        take(b);
        ++i;
      } else {
        i = takeRun(i);
      }
    }
    flush();
    return std::move(output_);
  }

 private:
  // ignore beats everything, and htmltag beats htmlrtf: a \*\htmltag group inside an \htmlrtf
  // stretch still shows its markup.
  bool emits() const {
    const Group& top = stack_.back();
    return !top.ignore && (top.htmltag || !top.htmlrtf);
  }

  // Decodes the collected bytes together, since one character may come as several escapes: in code
  // page 932, \'82\'a0 is a single character and would be lost if each byte were decoded alone.
  void flush() {
    if (pending_.empty()) return;
    output_ += NativeTextDecoder::decode(pending_, encoding_);
    pending_.clear();
  }

  // Counts down before asking emits, so fallback bytes are used up in hidden groups too. An
  // escaped byte such as \'e9 counts as one.
  void take(std::uint8_t b) {
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (emits()) pending_.push_back(b);
  }

  // A run of bytes that are all text goes in one step, to the pending text where the group
  // shows text and nowhere where it does not: a byte at a time was most of the time a long
  // body took.
  std::size_t takeRun(std::size_t from) {
    std::size_t to = from;
    while (to < rtf_.size() && plainText[static_cast<std::uint8_t>(rtf_[to])]) ++to;
    if (emits())
      pending_.insert(pending_.end(), rtf_.begin() + static_cast<std::ptrdiff_t>(from),
                      rtf_.begin() + static_cast<std::ptrdiff_t>(to));
    return to;
  }

  void append(std::u16string_view text) {
    if (!emits()) return;
    flush();
    output_ += text;
  }

  // Reads the escape at i (a backslash with at least one byte after it) and moves i past it;
  // false ends the scan.
  bool escape(std::size_t& i) {
    const std::size_t n = rtf_.size();
    const std::uint8_t next = rtf_[i + 1];
    if (next == '\\' || next == '{' || next == '}') {
      take(next);
      i += 2;
    } else if (next == '\'') {
      int high = i + 2 < n ? ascii::hexValue(rtf_[i + 2]) : -1;
      int low = i + 3 < n ? ascii::hexValue(rtf_[i + 3]) : -1;
      // \'e9 gives 14 * 16 + 9 = 233. With a bad or missing digit only the backslash and quote are
      // dropped, so what follows is read as ordinary input.
      if (high >= 0 && low >= 0) {
        take(static_cast<std::uint8_t>(high * 16 + low));
        i += 4;
      } else {
        i += 2;
      }
    } else if (next == '*') {
      // Holds until the next control word has been applied or a group opens.
      starred_ = true;
      i += 2;
    } else if (next == '\r' || next == '\n') {
      // A backslash before a line break means the same as \par. If the break is CR LF, the LF left
      // over is dropped by run, so one break comes out.
      append(u"\r\n");
      i += 2;
    } else if (next == '~') {
      append(u" ");
      i += 2;
    } else if (next == '_') {
      append(u"\u2011");
      i += 2;
    } else if (!ascii::isLetter(next)) {
      i += 2;
    } else {
      return controlWord(i);
    }
    return true;
  }

  bool controlWord(std::size_t& i) {
    const std::size_t n = rtf_.size();
    std::size_t at = i + 1;
    while (at < n && ascii::isLetter(rtf_[at])) ++at;
    const std::string_view word = rtf_.substr(i + 1, at - i - 1);
    bool negative = false;
    if (at < n && rtf_[at] == '-') {
      negative = true;
      ++at;
    }
    std::optional<double> parameter;
    std::size_t digits = at;
    while (at < n && ascii::isDigit(rtf_[at])) ++at;
    if (at > digits) {
      JSString units(rtf_.begin() + digits, rtf_.begin() + at);
      double value = NJS::parseDecimal(units);
      parameter = negative ? -value : value;
    }
    if (at < n && rtf_[at] == ' ') ++at;
    // i must be past the delimiter before apply runs, because \bin counts its data from there.
    i = at;
    bool keepGoing = apply(word, parameter, i);
    starred_ = false;
    return keepGoing;
  }

  // Returns false only when \bin uses up the rest of the body. Words found in no branch or table
  // change nothing.
  bool apply(std::string_view word, std::optional<double> parameter, std::size_t& i) {
    Group& top = stack_.back();
    if (starred_) {
      // A starred destination other than htmltag is hidden whole, and groups nested in it inherit
      // that.
      if (word != "htmltag") {
        top.ignore = true;
        return true;
      }
      top.htmltag = true;
    }
    if (word == "htmlrtf") {
      // \htmlrtf bare or with a nonzero number starts hiding; only \htmlrtf0 ends it.
      top.htmlrtf = !(parameter && *parameter == 0);
    } else if (word == "htmltag") {
      top.htmltag = true;
    } else if (word == "uc") {
      if (parameter && *parameter >= 0) top.uc = NJS::clampToInt(*parameter);
    } else if (word == "u") {
      if (!parameter) return true;
      double value = *parameter < 0 ? *parameter + 65536 : *parameter;
      const char16_t unit = NJS::toUint16(value);
      append(std::u16string_view(&unit, 1));
      skip_ = stack_.back().uc;
    } else if (word == "bin") {
      if (parameter && *parameter > 0) {
        const double remaining = static_cast<double>(rtf_.size() - i);
        // Binary data is jumped over unread, as it may hold braces and backslashes. With 9 bytes
        // left, \bin5 moves on by 5; with exactly 5 left the scan ends without a warning, and with
        // 3 it ends with one. Comparing as doubles comes before the cast, so a huge count is never
        // converted.
        if (remaining > *parameter) {
          i += static_cast<std::size_t>(*parameter);
        } else {
          // Binary data that would run past the body ends it: nothing after it can be told
          // from the data, but a count the body cannot hold is damage worth saying.
          if (*parameter > remaining)
            warning_ = "the RTF body's \\bin claims " + NJS::numberString(*parameter) + " bytes where " +
                       NJS::numberString(remaining) + " remain; the body ends there";
          return false;
        }
      }
    } else if (auto symbol = std::find_if(symbolText.begin(), symbolText.end(),
                                          [&](const Symbol& s) { return s.word == word; });
               symbol != symbolText.end()) {
      append(symbol->text);
    } else if (std::find(skipDestinations.begin(), skipDestinations.end(), word) != skipDestinations.end()) {
      // These words hide their group even without \*, up to its closing brace.
      top.ignore = true;
    }
    return true;
  }

  std::string_view rtf_;
  NativeTextDecoder::Encoding encoding_;
  std::vector<Group> stack_{Group{}};
  JSString output_;
  Bytes pending_;
  std::int64_t skip_ = 0;
  std::size_t overflow_ = 0;
  bool starred_ = false;

 public:
  std::optional<std::string> warning_;
};

// Only the text is folded to lower case, so lowerWord must be in lower case already. A word that
// would run past the end does not match.
bool startsWithCi(JSStringView text, std::size_t at, std::u16string_view lowerWord) {
  if (at + lowerWord.size() > text.size()) return false;
  for (std::size_t k = 0; k < lowerWord.size(); ++k) {
    if (ascii::toLower(text[at + k]) != lowerWord[k]) return false;
  }
  return true;
}

// Comments go with scripts and styles: Word writes its hidden XML settings inside
// conditional comments, and their values would otherwise read as the message's text.
JSString dropScriptsStylesAndComments(JSStringView text) {
  JSString out;
  NJSForwardFinder scriptEnd, styleEnd, commentEnd;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      struct Element {
        std::u16string_view name, closing;
        NJSForwardFinder& finder;
      };
      Element elements[] = {{u"!--", u"-->", commentEnd}, {u"script", u"</script>", scriptEnd}, {u"style", u"</style>", styleEnd}};
      bool dropped = false;
      for (Element& element : elements) {
        // The name is matched as a prefix, which lets attributes follow it.
        if (!startsWithCi(text, i + 1, element.name)) continue;
        auto end = element.finder.next(i + 1 + element.name.size(), [&](std::size_t from) {
          return NJS::indexOf(text, element.closing, static_cast<std::ptrdiff_t>(from), true);
        });
        // Without a closing tag nothing is dropped: the opening bracket is copied and the tag is
        // left to dropTags.
        if (end) {
          i = *end + element.closing.size();
          dropped = true;
        }
        break;
      }
      if (dropped) continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Matches <br>, <br/> and <BR />, in either case. A br tag with attributes is copied as it stands,
// and dropTags later removes it without a line feed.
JSString breaksToLineFeeds(JSStringView text) {
  JSString out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<' && startsWithCi(text, i + 1, u"br")) {
      std::size_t at = i + 3;
      while (at < text.size() && NJS::isWhitespace(text[at])) ++at;
      if (at < text.size() && text[at] == '/') ++at;
      if (at < text.size() && text[at] == '>') {
        out.push_back(u'\n');
        i = at + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

JSString blockEndsToLineFeeds(JSStringView text) {
  JSString out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] == '/') {
      std::size_t length = 0;
      // The length includes the bracket and slash: </div> is 2 + 4 = 6, and a heading end such as
      // </h2> is 5.
      for (std::u16string_view name : {u"p>", u"div>", u"tr>", u"li>"})
        if (startsWithCi(text, i + 2, name)) length = 2 + name.size();
      if (!length && startsWithCi(text, i + 2, u"h") && i + 4 < text.size() && text[i + 3] >= '1' &&
          text[i + 3] <= '6' && text[i + 4] == '>')
        length = 5;
      if (length) {
        out.push_back(u'\n');
        i += length;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// close remembers a closing bracket and is searched for again only once i has reached it, so a
// long run of opening brackets does not rescan the text. In "a<b>c" it is 3, so at i = 1 the scan
// jumps to 4 and gives "ac". An empty pair <> is kept, and once no closing bracket remains the
// rest is copied whole.
JSString dropTags(JSStringView text) {
  JSString out;
  std::size_t i = 0;
  std::optional<std::size_t> close = text.find(u'>');
  if (close == JSStringView::npos) close.reset();
  while (i < text.size()) {
    if (!close) {
      out.append(text.substr(i));
      break;
    }
    if (text[i] == '<') {
      if (*close <= i) {
        std::size_t next = text.find(u'>', i + 1);
        close = next == JSStringView::npos ? std::nullopt : std::optional<std::size_t>(next);
        if (!close) continue;
      }
      if (*close > i + 1) {
        i = *close + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Goes left to right and never looks again at what it inserted. The needle must not be empty, or
// from would not move past a match.
JSString replaceAll(JSStringView text, std::u16string_view lowerNeedle, std::u16string_view replacement, bool ci) {
  JSString out;
  std::size_t from = 0;
  while (from <= text.size()) {
    auto at = NJS::indexOf(text, lowerNeedle, static_cast<std::ptrdiff_t>(from), ci);
    if (!at) break;
    out.append(text.substr(from, *at - from));
    out.append(replacement);
    from = *at + lowerNeedle.size();
  }
  out.append(text.substr(std::min(from, text.size())));
  return out;
}

// Keeps at most two line feeds in a row, that is one blank line: four become two. Any other
// character, a carriage return included, starts the count again.
JSString limitLineFeedRuns(JSStringView text) {
  JSString out;
  std::size_t run = 0;
  for (char16_t u : text) {
    run = u == '\n' ? run + 1 : 0;
    if (run <= 2) out.push_back(u);
  }
  return out;
}

}  // namespace

JSString htmlToRoughText(JSStringView html) {
  JSString text(html);
  if (text.find(u'<') != JSString::npos) {
    // The order matters: script and comment contents must go before their markup is read as tags,
    // and line-ending tags must become line feeds before dropTags deletes them. Entities come
    // after the tags, so that an escaped &lt;b&gt; survives as text.
    text = dropScriptsStylesAndComments(text);
    text = breaksToLineFeeds(text);
    text = blockEndsToLineFeeds(text);
    text = dropTags(text);
  }
  text = replaceAll(text, u"&nbsp;", u" ", true);
  text = replaceAll(text, u"&amp;", u"&", true);
  text = replaceAll(text, u"&lt;", u"<", true);
  text = replaceAll(text, u"&gt;", u">", true);
  text = replaceAll(text, u"&quot;", u"\"", true);
  text = replaceAll(text, u"&#39;", u"'", false);
  return NJS::trim(limitLineFeedRuns(text));
}

bool encapsulatesHtml(ByteView rtf) { return encapsulatesHtml(asChars(rtf)); }

Result deencapsulate(ByteView rtf) {
  const std::string_view bytes = asChars(rtf);
  const bool html = encapsulatesHtml(bytes);
  Scanner scanner(bytes, declaredEncoding(bytes));
  JSString output = scanner.run();
  Result result;
  result.warning = std::move(scanner.warning_);
  if (html) {
    JSString trimmed = NJS::trim(output);
    // The rough text is made before trimmed is moved into html. An HTML body with nothing in it
    // still sets html, to an empty string, which tells it from plain text.
    result.text = trimmed.empty() ? JSString() : htmlToRoughText(trimmed);
    result.html = std::move(trimmed);
    return result;
  }
  JSString text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    // CR LF becomes a single LF; a CR on its own is kept.
    if (output[i] == u'\r' && i + 1 < output.size() && output[i + 1] == u'\n') continue;
    text.push_back(output[i]);
  }
  result.text = NJS::trim(text);
  return result;
}

}  // namespace letterwise::NativeRTF
