#include "LetterwiseKit/MIME/NativeAddressParser.hpp"

#include <algorithm>
#include <array>
#include <deque>
#include <iterator>

#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise::NativeAddressParser {
namespace {

// A token is an operator unit or a run of text. A run is a view into the header text
// itself unless it had to change (LF made a space, control units dropped, escapes
// resolved); then it lives in the token list's own storage. Group members are parsed again
// one level deeper, so copying the text at every level would cost a copy per level.
struct Token {
  JSStringView value;
  char16_t op = 0;       // the operator unit; 0 for text
  bool noBreak = false;  // a closing operator glued to the text after it
  bool quoted = false;   // text inside quotes, which keeps its white space: it is part of the name

  bool isOperator() const { return op != 0; }
};

struct Tokens {
  // A deque: a mebibyte of quotes is a million tokens, and a vector would copy them all
  // at every doubling, into memory touched for the first time.
  std::deque<Token> list;
  std::deque<JSString> owned;  // runs that differ from the header text; stable addresses
};

// No operator expected. U+0000 is never an operator, so it can stand for none.
constexpr char16_t nothingExpected = 0;

// The operator that closes each opening one; nothing for the separators.
char16_t closerOf(char16_t u) {
  switch (u) {
    case u'"': return u'"';
    case u'(': return u')';
    case u'<': return u'>';
    case u':': return u';';
    default: return nothingExpected;
  }
}

bool isOpener(char16_t u) { return u == u'"' || u == u'(' || u == u'<' || u == u':' || u == u',' || u == u';'; }

bool breaksAfterCloser(char16_t u) {
  return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u',' || u == u';';
}

// A unit that only extends the open run as it stands: no operator, no escape, nothing
// that the run has to change.
bool isPlainText(char16_t u, char16_t expected) {
  if (u < 0x20) return u == u'\t';
  if (expected == nothingExpected) return !isOpener(u);
  return u != expected && !(expected == u'"' && u == u'\\');
}

// The ASCII answers of isPlainText for one expected operator, looked up while a run is
// scanned: a value can be a mebibyte of plain text, parsed again at every group level.
class PlainTextTable {
 public:
  explicit PlainTextTable(char16_t expected) {
    for (char16_t u = 0; u < 128; ++u) plain_[u] = isPlainText(u, expected);
  }
  std::size_t endOfRun(JSStringView text, std::size_t from) const {
    while (from < text.size() && (text[from] >= 128 || plain_[text[from]])) ++from;
    return from;
  }

 private:
  std::array<bool, 128> plain_{};
};

const PlainTextTable& plainTextTable(char16_t expected) {
  static const PlainTextTable none(nothingExpected), quote(u'"'), comment(u')'), angle(u'>'), group(u';');
  switch (expected) {
    case u'"': return quote;
    case u')': return comment;
    case u'>': return angle;
    case u';': return group;
    default: return none;
  }
}

Tokens tokenize(JSStringView text) {
  Tokens tokens;
  char16_t expected = nothingExpected;
  bool textOpen = false;
  JSString* ownedRun = nullptr;  // the open run's own copy, once it differs from the text
  auto openRun = [&](std::size_t i) {
    if (textOpen) return;
    tokens.list.push_back(Token{text.substr(i, 0), 0, false, expected == u'"'});
    textOpen = true;
    ownedRun = nullptr;
  };
  // Units [from, to) join the open run unchanged, a stretch at a time.
  auto appendStretch = [&](std::size_t from, std::size_t to) {
    openRun(from);
    JSStringView& value = tokens.list.back().value;
    if (!ownedRun && value.data() + value.size() != text.data() + from) ownedRun = &tokens.owned.emplace_back(value);
    if (ownedRun) {
      ownedRun->append(text.substr(from, to - from));
      value = *ownedRun;
    } else {
      value = JSStringView(value.data(), value.size() + (to - from));
    }
  };
  // One unit that may have to change: LF becomes a space, other control units (CR among
  // them) are dropped; either way the run no longer matches the text and gets its own copy.
  auto appendText = [&](std::size_t i) {
    char16_t u = text[i];
    if (u >= 0x20 || u == u'\t') {
      appendStretch(i, i + 1);
      return;
    }
    openRun(i);
    JSStringView& value = tokens.list.back().value;
    if (!ownedRun) ownedRun = &tokens.owned.emplace_back(value);
    if (u != u'\n') return;
    *ownedRun += u' ';
    value = *ownedRun;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (isPlainText(u, expected)) {
      std::size_t end = plainTextTable(expected).endOfRun(text, i + 1);
      appendStretch(i, end);
      i = end - 1;
    } else if (expected == nothingExpected && isOpener(u)) {
      tokens.list.push_back(Token{JSStringView(), u, false});
      expected = closerOf(u);
      textOpen = false;
    } else if (expected != nothingExpected && u == expected) {
      bool noBreak = i + 1 < text.size() && !breaksAfterCloser(text[i + 1]);
      tokens.list.push_back(Token{JSStringView(), u, noBreak});
      expected = nothingExpected;
      textOpen = false;
    } else if (expected == u'"' && u == u'\\') {
      if (i + 1 >= text.size()) break;
      appendText(++i);
    } else {
      appendText(i);
    }
  }
  std::erase_if(tokens.list, [](Token& token) {
    if (token.isOperator()) return false;
    if (!token.quoted) token.value = NJS::trim(token.value);
    return token.value.empty();
  });
  return tokens;
}

template <typename Items, typename Text>
JSString join(const Items& parts, char16_t separator, Text text) {
  std::size_t length = parts.empty() ? 0 : parts.size() - 1;
  for (const auto& part : parts) length += text(part).size();
  JSString out;
  out.reserve(length);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += text(parts[i]);
  }
  return out;
}

template <typename Items>
JSString join(const Items& parts, char16_t separator) {
  return join(parts, separator, [](const auto& part) -> JSStringView { return part; });
}

bool isBareAddress(JSStringView text) {
  std::size_t at = JSStringView::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (NJS::isWhitespace(text[i])) return false;
    if (text[i] == u'@') {
      if (at != JSStringView::npos) return false;
      at = i;
    }
  }
  return at != JSStringView::npos && at > 0 && at + 1 < text.size();
}

bool looksLikeSingleEncodedWord(JSStringView text) {
  if (text.size() < 4 || text.substr(0, 2) != u"=?" || text.back() != u'=') return false;
  return text.find(u'=', 1) == text.size() - 1;
}

// "<", something, "@", something, ">" with no angle bracket inside.
bool containsAngleAddress(JSStringView text) {
  std::size_t i = text.find(u'<');
  while (i != JSStringView::npos) {
    std::size_t j = i + 1;
    std::size_t at = JSStringView::npos;
    bool usable = false;
    while (j < text.size() && text[j] != u'<' && text[j] != u'>') {
      // Some "@" with a unit before it and, once the ">" is found, a unit after it.
      if (text[j] == u'@' && j > i + 1) at = at == JSStringView::npos ? j : at;
      ++j;
    }
    if (j < text.size() && text[j] == u'>' && at != JSStringView::npos && at + 1 < j) usable = true;
    if (usable) return true;
    i = j < text.size() && text[j] == u'<' ? j : text.find(u'<', j);
  }
  return false;
}

// An obsolete source route ("@relay1.example,@relay2.example:") names the hops a message
// was to take, not the mailbox: the address is what follows it.
JSStringView withoutRoute(JSStringView address) {
  JSStringView trimmed = NJS::trim(address);
  if (trimmed.empty() || trimmed.front() != u'@') return address;
  const std::size_t colon = trimmed.find(u':');
  return colon == JSStringView::npos ? address : NJS::trim(trimmed.substr(colon + 1));
}

struct TextItem {
  JSString value;
  bool quoted = false;
};

// The tokens of one piece of the list.
class TokenRange {
 public:
  TokenRange(const std::deque<Token>& list, std::size_t begin, std::size_t end) : list_(list), begin_(begin), end_(end) {}
  std::size_t size() const { return end_ - begin_; }
  const Token& operator[](std::size_t i) const { return list_[begin_ + i]; }

 private:
  const std::deque<Token>& list_;
  std::size_t begin_;
  std::size_t end_;
};

// One comma- or semicolon-separated piece of the list, its tokens sorted by what encloses
// them.
struct Piece {
  std::vector<TextItem> texts;
  std::vector<JSString> addresses;
  std::vector<JSString> comments;
  // Views into the header text: members are parsed again one level deeper.
  std::vector<JSStringView> groups;
  bool isGroup = false;

  // The words joined by one space, none added where a quoted word brings its own white space
  // ('First" M. "Last' reads "First M. Last"); trimmed.
  JSString joinedText() const {
    JSString out;
    for (const TextItem& item : texts) {
      const JSString& word = item.value;
      if (!out.empty() && !word.empty() && !NJS::isWhitespace(out.back()) && !NJS::isWhitespace(word.front()))
        out += u' ';
      out += word;
    }
    JSStringView trimmed = NJS::trim(JSStringView(out));
    return trimmed.size() == out.size() ? out : JSString(trimmed);
  }
};

Piece sortTokens(const TokenRange& tokens) {
  enum class State { text, address, comment, group };
  Piece piece;
  State state = State::text;
  bool insideQuotes = false;

  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.isOperator()) {
      char16_t op = token.op;
      if (op == u'"') {
        insideQuotes = !insideQuotes;
        state = State::text;
        continue;
      }
      insideQuotes = false;
      state = op == u'<' ? State::address : op == u'(' ? State::comment : op == u':' ? State::group : State::text;
      if (op == u':') piece.isGroup = true;
      continue;
    }
    JSStringView value = token.value;
    if (state == State::address) {
      // A name holding a stray "<" loses everything up to it, as other mail programs do.
      std::size_t lt = value.find(u'<');
      if (lt != JSStringView::npos) {
        std::size_t start = lt + 1;
        while (start < value.size() && NJS::isWhitespace(value[start])) ++start;
        value.remove_prefix(start);
      }
      value = withoutRoute(value);
    }
    bool glue = i > 0 && tokens[i - 1].noBreak;
    if (state == State::text) {
      if (glue && !piece.texts.empty()) {
        piece.texts.back().value += value;
        if (insideQuotes) piece.texts.back().quoted = true;
      } else {
        piece.texts.push_back(TextItem{JSString(value), insideQuotes});
      }
      continue;
    }
    // Only a closing operator glues, and every closing operator leads back to the text
    // state, so the other lists never glue.
    if (state == State::address) {
      piece.addresses.emplace_back(value);
    } else if (state == State::comment) {
      piece.comments.emplace_back(value);
    } else {
      piece.groups.push_back(value);
    }
  }
  return piece;
}

// With no text, the comments stand in for it.
void commentsBecomeText(Piece& piece) {
  if (!piece.texts.empty() || piece.comments.empty()) return;
  for (JSString& comment : piece.comments) piece.texts.push_back(TextItem{std::move(comment), false});
  piece.comments.clear();
}

// A group's members, nested groups flattened into it.
NativeAddressEntry groupEntry(const Piece& piece, int depth, int reparse) {
  NativeAddressEntry entry;
  entry.name = NativeMIMEHeaders::decodeWords(piece.joinedText());
  entry.group.emplace();
  if (piece.groups.empty()) return entry;
  // One member list (the usual case) is parsed in place rather than joined first.
  JSString joined;
  if (piece.groups.size() > 1) joined = join(piece.groups, u',');
  JSStringView members = piece.groups.size() > 1 ? JSStringView(joined) : piece.groups[0];
  for (NativeAddressEntry& member : parse(members, depth + 1, reparse)) {
    if (member.group) {
      for (NativeAddressEntry& inner : *member.group) entry.group->push_back(std::move(inner));
    } else {
      entry.group->push_back(std::move(member));
    }
  }
  return entry;
}

// With no angle address, the last unquoted text that is a bare address becomes the
// address; failing that, the last address-like run found loose in an unquoted text.
void findAddressInText(Piece& piece) {
  if (!piece.addresses.empty() || piece.texts.empty()) return;
  auto& texts = piece.texts;
  for (std::size_t i = texts.size(); i-- > 0;) {
    if (!texts[i].quoted && isBareAddress(texts[i].value)) {
      piece.addresses.push_back(std::move(texts[i].value));
      texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
  for (std::size_t i = texts.size(); i-- > 0;) {
    if (texts[i].quoted) continue;
    JSStringView item = texts[i].value;
    if (auto match = findLooseAddress(item)) {
      auto [start, end] = *match;
      piece.addresses.push_back(JSString(NJS::trim(item.substr(start, end - start))));
      JSString rest(item.substr(0, start));
      rest += u' ';
      rest += item.substr(end);
      texts[i].value = NJS::trim(rest);
      return;
    }
    JSStringView trimmed = NJS::trim(item);
    if (trimmed.size() != item.size()) texts[i].value = JSString(trimmed);
  }
}

// Only the first address counts; the others become part of the name.
void extraAddressesBecomeText(Piece& piece) {
  if (piece.addresses.size() <= 1) return;
  for (std::size_t i = 1; i < piece.addresses.size(); ++i)
    piece.texts.push_back(TextItem{std::move(piece.addresses[i]), false});
  piece.addresses.resize(1);
}

// A name that is one encoded word and no address: the word may hide a whole
// "Name <address>", which is then parsed again.
void appendEncodedWordEntries(const JSString& text, int reparse, std::vector<NativeAddressEntry>& out) {
  JSString decoded = NativeMIMEHeaders::decodeWords(text);
  if (reparse < maxReparse && containsAngleAddress(decoded)) {
    std::vector<NativeAddressEntry> reparsed = parse(decoded, 0, reparse + 1);
    if (!reparsed.empty()) {
      std::move(reparsed.begin(), reparsed.end(), std::back_inserter(out));
      return;
    }
  }
  out.push_back(NativeAddressEntry{JSString(), std::move(decoded), std::nullopt});
}

// The entry of a name and an address, either of which may be empty; one standing alone
// counts as the address when it holds an "@" and as the name otherwise.
NativeAddressEntry addressEntry(JSString text, JSString address) {
  NativeAddressEntry entry;
  entry.name = NativeMIMEHeaders::decodeWords(text.empty() ? address : text);
  entry.address = address.empty() ? std::move(text) : std::move(address);
  if (*entry.address == entry.name) {
    if (entry.address->find(u'@') != JSString::npos) {
      entry.name.clear();
    } else {
      entry.address->clear();
    }
  }
  return entry;
}

// Appends the entries of one comma- or semicolon-separated piece to `out`.
void handleAddress(const TokenRange& tokens, int depth, int reparse, std::vector<NativeAddressEntry>& out) {
  Piece piece = sortTokens(tokens);
  commentsBecomeText(piece);
  if (piece.isGroup) {
    out.push_back(groupEntry(piece, depth, reparse));
    return;
  }
  findAddressInText(piece);
  commentsBecomeText(piece);
  extraAddressesBecomeText(piece);

  JSString text = piece.joinedText();
  JSString address = join(piece.addresses, u' ');
  if (address.empty() && looksLikeSingleEncodedWord(NJS::trim(JSStringView(text)))) {
    appendEncodedWordEntries(text, reparse, out);
    return;
  }
  out.push_back(addressEntry(std::move(text), std::move(address)));
}

bool isWordUnit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'_';
}

}  // namespace

std::vector<NativeAddressEntry> parse(JSStringView text, int depth, int reparse) {
  if (depth > maxDepth) return {};
  Tokens tokens = tokenize(text);
  const std::deque<Token>& list = tokens.list;
  auto isSeparator = [](const Token& token) { return token.op == u',' || token.op == u';'; };
  std::vector<NativeAddressEntry> entries;
  // A value can hold a hundred thousand pieces; growing the list as it goes would move
  // every entry again at each doubling.
  entries.reserve(static_cast<std::size_t>(std::count_if(list.begin(), list.end(), isSeparator)) + 1);
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) handleAddress(TokenRange(list, start, end), depth, reparse, entries);
    start = end + 1;
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (isSeparator(list[i])) flush(i);
  }
  flush(list.size());
  return entries;
}

// The leftmost match of /\s*\b[^@\s]+@[^\s]+\b\s*/ as a backtracking search finds it. A
// literal search retries at every start and rescans the same run each time, which is
// quadratic on a long value without "@"; the forward finder and the per-"@" memo make each
// scan happen once.
std::optional<std::pair<std::size_t, std::size_t>> findLooseAddress(JSStringView text) {
  // Every match holds an "@"; most text has none.
  if (NJS::findUnit(text, u'@') == text.size()) return std::nullopt;
  const std::size_t n = text.size();
  auto isWord = [&](std::size_t i) { return i < n && isWordUnit(text[i]); };
  auto isBoundary = [&](std::size_t i) { return (i > 0 && isWord(i - 1)) != isWord(i); };
  auto firstAtOrSpace = [&](std::size_t from) -> std::optional<std::size_t> {
    for (std::size_t i = from; i < n; ++i)
      if (text[i] == u'@' || NJS::isWhitespace(text[i])) return i;
    return std::nullopt;
  };
  NJSForwardFinder atFinder;
  std::optional<std::size_t> memoAt;
  std::optional<std::size_t> memoEnd;  // the end of the address part after memoAt

  std::size_t q = 0;
  for (std::size_t p = 0; p < n; ++p) {
    if (q < p) q = p;
    while (q < n && NJS::isWhitespace(text[q])) ++q;
    if (q >= n) break;
    if (!isBoundary(q)) continue;
    std::optional<std::size_t> at = atFinder.next(q, firstAtOrSpace);
    if (!at || text[*at] != u'@' || *at == q) continue;
    if (memoAt != at) {
      memoAt = at;
      memoEnd.reset();
      std::size_t k = *at + 1;
      while (k < n && !NJS::isWhitespace(text[k])) ++k;
      for (std::size_t e = k; e >= *at + 2; --e) {
        if (isBoundary(e)) {
          memoEnd = e;
          break;
        }
      }
      if (memoEnd && *memoEnd == k) {
        while (*memoEnd < n && NJS::isWhitespace(text[*memoEnd])) ++*memoEnd;
      }
    }
    if (!memoEnd) continue;
    return std::pair{p, *memoEnd};
  }
  return std::nullopt;
}

}  // namespace letterwise::NativeAddressParser
