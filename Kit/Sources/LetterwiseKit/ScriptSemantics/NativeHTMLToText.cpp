/*
 * Reduces HTML to plain text by a fixed chain of rewrite passes, each reading the whole text and
 * building a new one, and decodes character references last so that a decoded "<" is not taken for
 * a tag. Most tag passes share one scanner that goes from "<" to "<" and asks a matcher to replace
 * the tag or leave it. Source LF and CRLF are hidden behind a mark first, so the line tests in the
 * middle passes see mainly the LFs that earlier passes put in for block tags. The order of the
 * passes is therefore part of the result.
 */
#include "LetterwiseKit/ScriptSemantics/NativeHTMLToText.hpp"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LetterwiseKit/ScriptSemantics/NativeHTMLEntities.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise::NativeTextFormat {
namespace {

// Stands for an original line end while the passes run, so that patterns which may not cross
// a line can still cross the lines of the source. Turned back into LF at the end.
constexpr char16_t lineMark = 0x0001;

bool isLineTerminator(char16_t u) { return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029; }

// The units that continue a tag name: "<b" is no match in "<body>" because "o" follows it.
bool isWordUnit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'_';
}

// `name` is lower case; with ci the text's A-Z are folded before comparing.
bool matchesAt(JSStringView text, std::size_t at, JSStringView name, bool ci) {
  // The first test keeps the unsigned subtraction from wrapping around when `at` lies past the
  // end.
  if (at > text.size() || text.size() - at < name.size()) return false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    char16_t u = ci ? ascii::toLower(text[at + k]) : text[at + k];
    if (u != name[k]) return false;
  }
  return true;
}

// A name ends here: the next unit is no word unit, or there is none.
bool endsWord(JSStringView text, std::size_t at) { return at >= text.size() || !isWordUnit(text[at]); }
// Stricter: a unit must follow, and it is no word unit.
bool nonWordFollows(JSStringView text, std::size_t at) { return at < text.size() && !isWordUnit(text[at]); }

// A name (case-insensitive) starts at `at` and is followed by a non-word unit or the end.
bool tagName(JSStringView text, std::size_t at, JSStringView name) {
  return matchesAt(text, at, name, true) && endsWord(text, at + name.size());
}

std::optional<std::size_t> findLineTerminator(JSStringView text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (isLineTerminator(text[i])) return i;
  return std::nullopt;
}

// Repeated forward searches, answered from the last one while it still holds: its answer is
// the first hit at or after every position between where it started and the hit itself.
class ForwardSearch {
 public:
  // A search from 10 that found 50 also answers any `from` between 10 and 50; from 51 it searches
  // anew. A miss from 10 answers every later position. The search itself is not part of the
  // memory, so one object must serve one target in one text.
  template <typename Search>
  std::optional<std::size_t> next(std::size_t from, Search search) {
    if (known_ && from >= start_ && (answer_ == none || from <= answer_)) return answer_ == none ? std::nullopt : std::optional(answer_);
    std::optional<std::size_t> found = search(from);
    known_ = true;
    start_ = from;
    answer_ = found.value_or(none);
    return found;
  }

 private:
  // The largest size doubles as "no hit", so a remembered miss is told apart from every real
  // position.
  static constexpr std::size_t none = static_cast<std::size_t>(-1);
  bool known_ = false;
  std::size_t start_ = 0;
  std::size_t answer_ = none;
};

// Next place of one fixed unit, with memory. A text with many "<" before one distant ">" then
// costs a single search instead of one for each tag. It holds only a view, so the text must
// outlive it.
class UnitFinder {
 public:
  UnitFinder(JSStringView text, char16_t unit) : text_(text), unit_(unit) {}
  std::optional<std::size_t> operator()(std::size_t from) {
    return search_.next(from, [&](std::size_t at) { return NJS::indexOf(text_, unit_, static_cast<std::ptrdiff_t>(at)); });
  }

 private:
  JSStringView text_;
  char16_t unit_;
  ForwardSearch search_;
};

class LineTerminatorFinder {
 public:
  explicit LineTerminatorFinder(JSStringView text) : text_(text) {}
  std::optional<std::size_t> operator()(std::size_t from) {
    return search_.next(from, [&](std::size_t at) { return findLineTerminator(text_, at); });
  }

 private:
  JSStringView text_;
  ForwardSearch search_;
};

// Scans for "<" and lets `match` try each one. `match(at, out)` appends its replacement and
// returns the position after the match, or none to have the "<" copied.
template <typename Match>
JSString scanTags(JSStringView text, Match match) {
  // Without a "<" there is nothing to try, and the text is returned as it is.
  if (text.find(u'<') == JSStringView::npos) return JSString(text);
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t lt = text.find(u'<', i);
    if (lt == JSStringView::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, lt - i));
    // The matcher must return a position after `lt`, or the loop would not advance. It must also
    // append nothing before it returns none, since the "<" is then copied on top of whatever it
    // wrote.
    if (std::optional<std::size_t> next = match(lt, out)) {
      i = *next;
    } else {
      out += u'<';
      // Only the "<" itself is passed over, so another "<" inside a failed match still gets its
      // own try.
      i = lt + 1;
    }
  }
  return out;
}

// CRLF and LF each become one mark, so "a\r\nb" shrinks to three units. A CR on its own stays and
// still counts as a line terminator in the passes that follow.
JSString markLines(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      out += lineMark;
      ++i;
    } else if (text[i] == u'\n') {
      out += lineMark;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Each comment becomes one space. Comments that span source lines match too, as their line ends
// are marks by now; a lone CR, U+2028 or U+2029 inside one prevents the match.
JSString removeComments(JSStringView text) {
  LineTerminatorFinder terminator(text);
  ForwardSearch closeFinder;
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    if (!matchesAt(text, at, u"<!--", false)) return std::nullopt;
    // The search for the end starts after all four units, so the dashes of "<!-->" cannot serve as
    // both start and end.
    std::size_t from = at + 4;
    auto close = closeFinder.next(from, [&](std::size_t p) { return NJS::indexOf(text, u"-->", static_cast<std::ptrdiff_t>(p)); });
    if (!close) return std::nullopt;
    auto line = terminator(from);
    if (line && *line < *close) return std::nullopt;
    out += u' ';
    return *close + 3;
  });
}

// Replaces tags with one of the given names, from "<" through the next ">", even if that ">"
// stands inside a quoted attribute. With allowClosing a "/" before the name is accepted as well.
// The names must be lower case when ci is set.
JSString replaceTags(JSStringView text, std::initializer_list<JSStringView> names, bool allowClosing, bool ci, JSStringView with) {
  UnitFinder gt(text, u'>');
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    std::size_t nameAt = at + 1;
    if (allowClosing && nameAt < text.size() && text[nameAt] == u'/') ++nameAt;
    for (JSStringView name : names) {
      // As the name must end here, at most one name of the list can match, and the order of the
      // list does not matter.
      if (!matchesAt(text, nameAt, name, ci) || !endsWord(text, nameAt + name.size())) continue;
      auto end = gt(nameAt + name.size());
      // No ">" follows, so no other name could complete a tag either.
      if (!end) return std::nullopt;
      out.append(with);
      return *end + 1;
    }
    return std::nullopt;
  });
}

// Replaces a script element, content included, with one space. An element that is not closed, or
// whose content holds a line terminator, is left for the later tag passes, which remove tags but
// not the text between them.
JSString removeScripts(JSStringView text) {
  UnitFinder gt(text, u'>');
  LineTerminatorFinder terminator(text);
  ForwardSearch closeFinder;
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    if (!tagName(text, at + 1, u"script")) return std::nullopt;
    // "<script" is seven units long, so this looks for ">" from the first unit after the name.
    auto openEnd = gt(at + 7);
    if (!openEnd) return std::nullopt;
    // The first closing tag that is a whole word; a "</scripts" is passed over.
    auto close = closeFinder.next(*openEnd + 1, [&](std::size_t from) -> std::optional<std::size_t> {
      while (true) {
        auto found = NJS::indexOf(text, u"</script", static_cast<std::ptrdiff_t>(from), true);
        // A unit must follow the name, so a "</script" at the very end of the text does not count.
        // Its eight units give the offset.
        if (!found || nonWordFollows(text, *found + 8)) return found;
        from = *found + 1;
      }
    });
    if (!close) return std::nullopt;
    auto closeEnd = gt(*close + 8);
    if (!closeEnd) return std::nullopt;
    auto line = terminator(*openEnd + 1);
    // Only the stretch between the opening ">" and the closing tag is tested; a line terminator
    // inside either tag does no harm.
    if (line && *line < *close) return std::nullopt;
    out += u' ';
    return *closeEnd + 1;
  });
}

// Drops the document's start through the tag, but only for a tag on the first line; the
// latest such tag wins.
JSString stripThroughLast(JSStringView text, JSStringView name) {
  // Marks are not line terminators, so the first line runs to the first LF put in for a block tag
  // or to another terminator left in the source. For "<html><body bgcolor=x>" followed by two LFs
  // and "Hi" it ends at 22, and the result is the two LFs and "Hi".
  std::size_t firstLineEnd = findLineTerminator(text, 0).value_or(text.size());
  std::size_t lastGt = text.rfind(u'>');
  if (lastGt == JSStringView::npos || firstLineEnd < name.size()) return JSString(text);
  // Counts down from the last start at which the name still fits on the first line, so the latest
  // tag is met first. Testing before the decrement lets the unsigned counter stop after 0 without
  // wrapping.
  for (std::size_t p = firstLineEnd - name.size() + 1; p-- > 0;) {
    std::size_t end = p + name.size();
    // A name that ends after the last ">" is skipped, which guarantees that the find below has a
    // hit.
    if (end > lastGt || !matchesAt(text, p, name, true) || !nonWordFollows(text, end)) continue;
    std::size_t gt = text.find(u'>', end);
    return JSString(text.substr(gt + 1));
  }
  return JSString(text);
}

// Cuts the document's tail from the closing tag, but only when no line end follows its ">".
JSString stripFromFirst(JSStringView text, JSStringView name) {
  // The last line terminator of the text. A closing tag counts only if its ">" comes after it, so
  // in "Hi</body>", two LFs, "x</body>" the first tag is passed over and the text is cut at the
  // second.
  std::size_t lastLine = JSStringView::npos;
  for (std::size_t i = text.size(); i-- > 0;) {
    if (isLineTerminator(text[i])) {
      lastLine = i;
      break;
    }
  }
  UnitFinder gt(text, u'>');
  std::size_t from = 0;
  while (auto found = NJS::indexOf(text, name, static_cast<std::ptrdiff_t>(from), true)) {
    // Moved on before the tests, so that every `continue` below makes progress.
    from = *found + 1;
    std::size_t end = *found + name.size();
    if (!endsWord(text, end)) continue;
    auto close = gt(end);
    // If no ">" follows this tag, none follows a later one.
    if (!close) break;
    if (lastLine == JSStringView::npos || *close > lastLine) return JSString(text.substr(0, *found));
  }
  return JSString(text);
}

// Replaces an opening "a" tag by its target in parentheses and leaves the link text alone: `<a
// href="p1">Go</a>` becomes " (p1) Go</a>". The closing tag, and any "a" tag without a usable
// "href", fall to the pass for inline tags, which has to run later.
JSString replaceAnchors(JSStringView text) {
  std::size_t lastGt = text.rfind(u'>');
  if (lastGt == JSStringView::npos || text.find(u'<') == JSStringView::npos) return JSString(text);
  UnitFinder gt(text, u'>');
  // A value ends at white space or a quote but not at ">", so an unquoted one can run past the ">"
  // of its own tag.
  auto isValueUnit = [](char16_t u) { return !NJS::isWhitespace(u) && u != u'"' && u != u'\''; };
  // The value starting at `start` (cut before the text's last ">"), or none when empty.
  auto valueAt = [&](std::size_t start) -> std::optional<std::pair<std::size_t, std::size_t>> {
    std::size_t end = start;
    while (end < text.size() && isValueUnit(text[end])) ++end;
    // Leaves at least one ">" at or after the end of the value, which the search for the tag's end
    // relies on.
    if (end > lastGt) end = lastGt;
    if (end <= start) return std::nullopt;
    return std::pair{start, end};
  };
  auto skipSpace = [&](std::size_t p) {
    while (p < text.size() && NJS::isWhitespace(text[p])) ++p;
    return p;
  };
  // The last usable "href" from `from` up to a closing ">", and its value: what any "<a" tag
  // ending there gets. Whether an "href" is usable does not depend on the tag holding it, so
  // one answer serves every tag that shares the ">", however many there are.
  struct Answer {
    // The ">" this answer belongs to. It starts as npos, which equals no real position, so the
    // first tag always computes its answer.
    std::size_t tagEnd = JSStringView::npos;
    std::size_t href = JSStringView::npos;  // npos: none
    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
  };
  auto answerFor = [&](std::size_t from, std::size_t tagEnd) {
    Answer answer;
    answer.tagEnd = tagEnd;
    // Every "href" in the range is collected first, because the last usable one wins and only
    // trying them from the back finds it.
    std::vector<std::size_t> hrefs;
    JSStringView tag = text.substr(0, tagEnd);
    while (from < tag.size()) {
      auto found = NJS::indexOf(tag, u"href", static_cast<std::ptrdiff_t>(from), true);
      if (!found) break;
      hrefs.push_back(*found);
      from = *found + 1;
    }
    for (auto h = hrefs.rbegin(); h != hrefs.rend(); ++h) {
      std::size_t p = skipSpace(*h + 4);
      if (p >= text.size() || text[p] != u'=') continue;
      p = skipSpace(p + 1);
      std::optional<std::pair<std::size_t, std::size_t>> value;
      // After a quote the value starts one unit further on. If that is empty, the second try
      // begins on the quote itself and fails as well, so `href=""` is not usable and an earlier
      // "href" gets its turn.
      if (p < text.size() && (text[p] == u'"' || text[p] == u'\'')) value = valueAt(p + 1);
      if (!value) value = valueAt(p);
      if (!value) continue;
      answer.href = *h;
      answer.valueStart = value->first;
      answer.valueEnd = value->second;
      break;
    }
    return answer;
  };
  Answer remembered;
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    // A non-word unit must follow the "a", which rules out "<abbr" and an "<a" that ends the text.
    if (at + 1 >= text.size() || ascii::toLower(text[at + 1]) != u'a' || !nonWordFollows(text, at + 2)) return std::nullopt;
    auto tagEnd = gt(at + 2);
    if (!tagEnd) return std::nullopt;
    // Tags come in text order, so a later tag sharing the ">" sees a tail of the same range.
    if (remembered.tagEnd != *tagEnd) remembered = answerFor(at + 2, *tagEnd);
    // The answer may have been worked out for an earlier tag; an "href" in front of this tag's
    // attributes is not its own.
    if (remembered.href == JSStringView::npos || remembered.href < at + 2) return std::nullopt;
    // Searched from the end of the value, not from the tag's first ">", because the value may
    // contain that one.
    std::size_t close = text.find(u'>', remembered.valueEnd);
    out += u" (";
    out.append(text.substr(remembered.valueStart, remembered.valueEnd - remembered.valueStart));
    out += u") ";
    return close + 1;
  });
}

// Replaces "<li ...>" and all white space after it by "* ", so that the item's text starts right
// behind the bullet, even if a line end or the LFs of a "<p>" came between.
JSString replaceListItems(JSStringView text) {
  UnitFinder gt(text, u'>');
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    if (!tagName(text, at + 1, u"li")) return std::nullopt;
    auto end = gt(at + 3);
    if (!end) return std::nullopt;
    // The line mark is not in the white space set, so the skip has to name it separately.
    std::size_t next = *end + 1;
    while (next < text.size() && (NJS::isWhitespace(text[next]) || text[next] == lineMark)) ++next;
    out += u"* ";
    return next;
  });
}

// The catch-all: anything from a "<" to the next ">" becomes a space, so "a < b > c" loses its
// "b". A "<" with no ">" after it stays as text. It must come after every pass that looks for a
// particular tag.
JSString replaceOtherTags(JSStringView text) {
  UnitFinder gt(text, u'>');
  return scanTags(text, [&](std::size_t at, JSString& out) -> std::optional<std::size_t> {
    auto end = gt(at + 1);
    if (!end) return std::nullopt;
    out += u' ';
    return *end + 1;
  });
}

// From here on the source's own line ends are LFs again, the same as those the tag passes put in.
// A U+0001 that was in the source also becomes an LF.
JSString unmarkLines(JSString text) {
  for (char16_t& u : text)
    if (u == lineMark) u = u'\n';
  return text;
}

// A run of spaces and tabs becomes one space, and so does a single tab. Line ends and other white
// space, such as U+00A0, stay.
JSString collapseSpacesAndTabs(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u' ' && text[i] != u'\t') {
      out += text[i];
      continue;
    }
    out += u' ';
    while (i + 1 < text.size() && (text[i + 1] == u' ' || text[i + 1] == u'\t')) ++i;
  }
  return out;
}

// White space that makes up a line on its own goes, up to the line end that closes the run.
JSString removeBlankLineContent(JSStringView text) {
  // In "a\n \n b" the run after the first LF is " \n ". It is kept from its last line end on,
  // giving "a\n\n b": the blank line loses its space, while the indentation of "b" stays.
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    bool lineStart = i == 0 || isLineTerminator(text[i - 1]);
    if (!lineStart || !NJS::isWhitespace(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && NJS::isWhitespace(text[end])) ++end;
    // A run that reaches the end of the text is dropped whole.
    if (end < text.size()) {
      std::size_t keepFrom = i;
      // Looks back for the last line end after the run's first unit. If there is none, keepFrom
      // stays at `i` and the whole run is kept as indentation.
      for (std::size_t k = end; k-- > i + 1;) {
        if (isLineTerminator(text[k])) {
          keepFrom = k;
          break;
        }
      }
      out.append(text.substr(keepFrom, end - keepFrom));
    }
    i = end;
  }
  return out;
}

// Three or more LFs in a row become two, which leaves at most one empty line between paragraphs.
JSString limitBlankLines(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != u'\n') {
      out += text[i++];
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] == u'\n') ++end;
    out.append(std::min<std::size_t>(end - i, 2), u'\n');
    i = end;
  }
  return out;
}

// Two or more LFs at either end shrink to one; a single LF is left in place. The trailing count is
// taken after the front was cut, so a text of LFs only ends up as one LF.
JSString trimOuterBlankLines(JSString text) {
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == u'\n') ++lead;
  if (lead >= 2) text.erase(0, lead - 1);
  std::size_t trail = 0;
  while (trail < text.size() && text[text.size() - 1 - trail] == u'\n') ++trail;
  if (trail >= 2) text.erase(text.size() - trail + 1);
  return text;
}

// Built on the first call and then kept for the life of the program. The keys have no "&" but
// include the ";" where the resource has one, so a name with and without it are two entries.
const std::unordered_map<JSString, JSString>& entities() {
  static const std::unordered_map<JSString, JSString> table = [] {
    std::unordered_map<JSString, JSString> map;
    map.reserve(2300);
    std::string_view resource = NativeHTMLEntities::resource();
    while (!resource.empty()) {
      std::size_t newline = resource.find('\n');
      std::string_view line = resource.substr(0, newline);
      resource = newline == std::string_view::npos ? std::string_view() : resource.substr(newline + 1);
      std::size_t space = line.find(' ');
      if (line.empty() || space == std::string_view::npos) continue;
      JSString name(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(space));
      JSString value;
      std::string_view hex = line.substr(space + 1);
      while (!hex.empty()) {
        std::size_t comma = hex.find(',');
        std::string_view group = hex.substr(0, comma);
        // A replacement may take several units: "3D,20E5" adds two. std::stoul throws on a group
        // that does not start with a hexadecimal number, so the resource has to be well formed.
        value += static_cast<char16_t>(std::stoul(std::string(group), nullptr, 16));
        hex = comma == std::string_view::npos ? std::string_view() : hex.substr(comma + 1);
      }
      // emplace keeps the first entry if a name occurs twice.
      map.emplace(std::move(name), std::move(value));
    }
    return map;
  }();
  return table;
}


// The reference after an "&" at `at`: its end (";" included), or none when it has no shape.
std::optional<std::size_t> referenceEnd(JSStringView text, std::size_t at) {
  // Accepts "#" with decimal digits, "#x" or "#X" with hexadecimal digits, or letters followed by
  // digits, each with an optional ";". This checks the shape only; whether a name exists is
  // decided by the lookup in decodeHTMLEntities.
  std::size_t p = at + 1;
  auto run = [&](std::size_t from, bool (*accept)(char32_t)) {
    while (from < text.size() && accept(text[from])) ++from;
    return from;
  };
  std::size_t end = p;
  if (p < text.size() && text[p] == u'#') {
    if (p + 1 < text.size() && ascii::isDigit(text[p + 1])) {
      end = run(p + 1, ascii::isDigit);
    } else if (p + 2 < text.size() && (text[p + 1] == u'x' || text[p + 1] == u'X') && ascii::isHexDigit(text[p + 2])) {
      end = run(p + 2, ascii::isHexDigit);
    } else {
      return std::nullopt;
    }
  } else if (p < text.size() && ascii::isLetter(text[p])) {
    // Letters first and then digits, which covers names such as "frac12".
    end = run(run(p, ascii::isLetter), ascii::isDigit);
  } else {
    return std::nullopt;
  }
  if (end < text.size() && text[end] == u';') ++end;
  return end;
}

void appendCodePoint(double value, JSString& out) {
  // Values beyond Unicode and surrogates become U+FFFD. NaN fails every comparison and so reaches
  // the last branch, where toUint16 turns it into 0.
  if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    out += u'\uFFFD';
  } else if (value > 0xFFFF) {
    // For 0x1F600 the rest is 0xF600; its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
    // give 0xDE00.
    auto cp = static_cast<char32_t>(value) - 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(NJS::toUint16(value));
  }
}

}  // namespace

// One pass from left to right whose output is not read again, so "&amp;lt;" gives "&lt;" and not
// "<".
JSString decodeHTMLEntities(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find(u'&', i);
    if (amp == JSStringView::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    auto end = referenceEnd(text, amp);
    if (!end) {
      out += u'&';
      i = amp + 1;
      continue;
    }
    JSStringView reference = text.substr(amp + 1, *end - amp - 1);
    i = *end;
    const auto& table = entities();
    if (auto found = table.find(JSString(reference)); found != table.end()) {
      out.append(found->second);
    } else if (reference.front() != u'#' || reference.back() != u';') {
      // Unknown names, and numeric forms without ";", are copied with their "&".
      out.append(text.substr(amp, *end - amp));
    } else {
      // Drops the "#" and the ";". At least one unit remains, because referenceEnd demands a digit
      // after the "#".
      JSStringView digits = reference.substr(1, reference.size() - 2);
      double value = std::numeric_limits<double>::quiet_NaN();
      if (digits.front() == u'x') value = NJS::parseHex(digits.substr(1));
      else if (ascii::isDigit(digits.front())) value = NJS::parseDecimal(digits);
      appendCodePoint(value, out);
    }
  }
  return out;
}

JSString htmlToText(JSStringView html) {
  static constexpr JSStringView rule = u"\n-------------\n";
  JSString text = markLines(html);
  // Comments go before any tag is replaced: an LF put in for a tag inside a comment would keep the
  // comment from matching.
  text = removeComments(text);
  text = replaceTags(text, {u"br"}, false, true, u"\n");
  text = replaceTags(text, {u"p", u"div", u"table", u"tr", u"td", u"th"}, true, true, u"\n\n");
  text = removeScripts(text);
  // These cuts depend on the LFs that the block tags have just become, as those decide what counts
  // as the first and the last line.
  for (JSStringView name : {u"<body", u"</head", u"<!doctype"}) text = stripThroughLast(text, name);
  for (JSStringView name : {u"</body", u"</html"}) text = stripFromFirst(text, name);
  text = replaceAnchors(text);
  // Inline tags vanish without a space, so "w<b>or</b>d" stays one word. This has to come before
  // the catch-all, which would split it, and after the anchors have been read.
  text = replaceTags(text, {u"span", u"em", u"i", u"strong", u"b", u"u", u"a"}, true, true, u"");
  text = replaceListItems(text);
  // Matched in lower case only; an "<HR>" goes to the catch-all and becomes a space.
  text = replaceTags(text, {u"hr"}, false, false, rule);
  text = replaceOtherTags(text);
  text = unmarkLines(std::move(text));
  // The tag passes leave many spaces behind. They are collapsed before the line passes, and blank
  // lines are emptied before LFs are counted, since a space between two LFs would break up the
  // run.
  text = collapseSpacesAndTabs(text);
  text = removeBlankLineContent(text);
  text = limitBlankLines(text);
  text = trimOuterBlankLines(std::move(text));
  return decodeHTMLEntities(text);
}

}  // namespace letterwise::NativeTextFormat
