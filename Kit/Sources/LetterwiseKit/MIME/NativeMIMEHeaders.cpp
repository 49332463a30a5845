/*
 * Decodes encoded words in raw header text and splits structured header values into a main value
 * and parameters. For encoded words, decodeWords caps long rows, glues neighbours through a
 * temporary marker, then hands each word to decodeWord, which turns the payload into bytes and
 * reads them in the named charset. For structured values, parseStructuredHeader strips comments
 * first, collects the parameters, and last has numbered or encoded ones merged and
 * percent-decoded. Counts of words left out gather in a thread-local set until takeWordsLeftOut
 * empties it.
 */
#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise::NativeMIMEHeaders {
namespace {

// Marks two words to be glued. The two NUL units keep it from ever being real header text.
constexpr JSStringView joinMarker{u"__\0JOIN\0__", 10};
constexpr JSStringView wordStart = u"=?";

const std::array<std::uint8_t, 256>& base64Lookup() {
  static const std::array<std::uint8_t, 256> table = [] {
    // Starting from zeroes makes every byte outside the alphabet, "=" included, look up as 0, the
    // value of "A". decodeBase64 leans on this for padding.
    std::array<std::uint8_t, 256> lookup{};
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) lookup[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return lookup;
  }();
  return table;
}

JSString decodeBytes(ByteView bytes, std::optional<JSStringView> charset) {
  return NativeTextDecoder::decode(bytes, NativeTextDecoder::postalMimeDecoder(charset));
}

bool contains(JSStringView text, JSStringView needle) { return NJS::indexOf(text, needle).has_value(); }
// Asked at every unit of a header, so compared in place rather than through memcmp.
bool startsWith(JSStringView text, std::size_t at, JSStringView prefix) {
  // The first test keeps the subtraction from wrapping below zero: callers pass positions such as
  // i + 2 that can lie past the end.
  if (at > text.size() || text.size() - at < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k)
    if (text[at + k] != prefix[k]) return false;
  return true;
}

// The next place after `at` where an encoded word could start; the units before it are
// copied as they stand, in one piece.
std::size_t nextWordStart(JSStringView text, std::size_t at) {
  // Hostile values hold a start every few units: those are found without a call.
  std::size_t near = std::min(text.size(), at + 16);
  for (std::size_t i = at + 1; i + 1 < near; ++i)
    if (text[i] == u'=' && text[i + 1] == u'?') return i;
  // The loop above tests starts only up to near - 2, so the search resumes at near - 1. With at =
  // 0 in a long text it tries 1 to 14, then searches from 15. Taking at least at + 1 means the
  // result always lies past `at`, which the callers' loops need to end.
  std::size_t from = std::max(at + 1, near > 0 ? near - 1 : 0);
  return NJS::indexOf(text, wordStart, static_cast<std::ptrdiff_t>(from)).value_or(text.size());
}

bool isB(char16_t u) { return u == u'B' || u == u'b'; }
bool isQ(char16_t u) { return u == u'Q' || u == u'q'; }
bool isBOrQ(char16_t u) { return isB(u) || isQ(u); }
// Asked only when words are finally decoded. The joining passes accept any charset without a "?",
// so a word with an odd charset name can be glued or lose its space and still come out undecoded.
bool isStrictCharsetUnit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'*' || u == u'_' || u == u'-';
}

// Where an encoded word lies in a text.
struct Word {
  std::size_t end;  // just after "?="
  // Each start and end pair is half-open. For "=?utf-8?Q?Hi?=" at 0 the charset is 2 to 7, the
  // text 10 to 12, and `end` is 14.
  std::size_t charsetStart;
  std::size_t charsetEnd;
  char16_t letter;
  std::size_t textStart;
  std::size_t textEnd;
};

// "=?" charset "?" letter "?" text "?=" at `at`. The scan stops at the third "?" after the
// start at the latest, so trying every start of a text stays linear.
template <typename LetterTest>
std::optional<Word> word(JSStringView text, std::size_t at, LetterTest letterTest, bool strictCharset) {
  std::size_t n = text.size();
  if (!startsWith(text, at, wordStart)) return std::nullopt;
  std::size_t i = at + 2;
  std::size_t charsetStart = i;
  while (i < n && text[i] != u'?' && (!strictCharset || isStrictCharsetUnit(text[i]))) ++i;
  // An empty charset is refused. In strict mode the loop also stops at a forbidden unit, which
  // then fails the test for "?".
  if (i == charsetStart || i >= n || text[i] != u'?') return std::nullopt;
  std::size_t charsetEnd = i;
  if (i + 2 >= n || !letterTest(text[i + 1]) || text[i + 2] != u'?') return std::nullopt;
  char16_t letter = text[i + 1];
  std::size_t textStart = i + 3;
  std::size_t j = textStart;
  while (j < n && text[j] != u'?') ++j;
  // The first "?" in the payload must be the closing one, so a payload holding a bare "?" makes no
  // word. An empty payload is accepted.
  if (j + 1 >= n || text[j + 1] != u'=') return std::nullopt;
  return Word{j + 2, charsetStart, charsetEnd, letter, textStart, j};
}

std::size_t skipWhitespace(JSStringView text, std::size_t i) {
  while (i < text.size() && NJS::isWhitespace(text[i])) ++i;
  return i;
}

// Puts the join marker between neighbouring words of one charset (B words only in the
// base64 pass, Q words only in the other) and drops the white space between them.
JSString markJoins(const JSString& text, bool base64, bool join) {
  if (!join || text.size() < 2 || !contains(text, wordStart)) return text;
  auto letterTest = base64 ? isB : isQ;
  JSStringView view = text;
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < view.size()) {
    std::optional<Word> left = word(view, i, letterTest, false);
    if (!left) {
      std::size_t next = nextWordStart(view, i);
      out.append(view.substr(i, next - i));
      i = next;
      continue;
    }
    std::size_t o = skipWhitespace(view, left->end);
    // The right word is only looked at here, not consumed: `i` moves to its start, so it becomes
    // the left word of the next turn and a row of three gets two markers.
    std::optional<Word> right = word(view, o, letterTest, false);
    bool glue = false;
    if (right) {
      JSStringView leftCharset = view.substr(left->charsetStart, left->charsetEnd - left->charsetStart);
      JSStringView rightCharset = view.substr(right->charsetStart, right->charsetEnd - right->charsetStart);
      JSStringView leftText = view.substr(left->textStart, left->textEnd - left->textStart);
      // Charsets are compared exactly, so "UTF-8" and "utf-8" are not glued. Base64 payloads can
      // run on only where the left one ends on a whole group of four without padding: "SGVs" may
      // be followed directly, "SGk=" may not, since padding in the middle would misplace the bytes
      // after it.
      glue = leftCharset == rightCharset &&
             (!base64 || (leftText.size() % 4 == 0 && (leftText.empty() || leftText.back() != u'=')));
    }
    if (glue) {
      out.append(view.substr(i, left->end - i));
      out.append(joinMarker);
    } else {
      // Without a join the white space is kept here; removeSpaceBetweenWords decides about it
      // later, when words of either letter and of differing charsets count as neighbours.
      out.append(view.substr(i, o - i));
    }
    i = o;
  }
  return out;
}

// "=?" charset "?" letter "?" after a join marker: the head of the glued right word.
std::size_t skipWordHead(JSStringView text, std::size_t i) {
  // When no complete head follows, the position comes back unchanged, so the caller drops the
  // marker alone and no text is lost.
  if (!startsWith(text, i, wordStart)) return i;
  std::size_t j = i + 2;
  std::size_t charsetStart = j;
  while (j < text.size() && text[j] != u'?') ++j;
  if (j == charsetStart || j + 2 >= text.size() || !isBOrQ(text[j + 1]) || text[j + 2] != u'?') return i;
  return j + 3;
}

JSString removeJoins(const JSString& text) {
  if (text.size() < joinMarker.size() || !contains(text, joinMarker)) return text;
  JSStringView view = text;
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < view.size()) {
    // Dropping the left word's "?=", the marker and the right word's head leaves one word:
    // "=?utf-8?Q?a?=", marker, "=?utf-8?Q?b?=" becomes "=?utf-8?Q?ab?=". The marker must be
    // checked too, because a Q payload starting with an escape also shows "?=" right after its
    // letter.
    if (startsWith(view, i, u"?=") && startsWith(view, i + 2, joinMarker)) {
      i = skipWordHead(view, i + 2 + joinMarker.size());
    } else if (startsWith(view, i, joinMarker)) {
      i = skipWordHead(view, i + joinMarker.size());
    } else {
      // Both patterns start with "?" or "_".
      std::size_t next = std::min(view.find_first_of(u"?_", i + 1), view.size());
      out.append(view.substr(i, next - i));
      i = next;
    }
  }
  return out;
}

JSString removeSpaceBetweenWords(const JSString& text) {
  if (text.size() < 2 || !contains(text, wordStart)) return text;
  JSStringView view = text;
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < view.size()) {
    if (std::optional<Word> left = word(view, i, isBOrQ, false)) {
      std::size_t g = skipWhitespace(view, left->end);
      // Only the left word is copied and the scan moves to the right one, so every gap in a row
      // goes. Space before ordinary text stays, because what follows it is no word.
      if (g > left->end && word(view, g, isBOrQ, false)) {
        out.append(view.substr(i, left->end - i));
        i = g;
        continue;
      }
    }
    std::size_t next = nextWordStart(view, i);
    out.append(view.substr(i, next - i));
    i = next;
  }
  return out;
}

// The encoded words left out of each header decoded on this thread, one count a header.
thread_local std::set<std::size_t> wordsLeftOutHere;

// Leaves out the words past the first maxJoinedWords of every row of encoded words with only
// white space between them (the rows the decoding joins), with the white space before each.
JSString capJoinedWords(const JSString& text) {
  JSStringView view = text;
  JSString out;
  // Everything before this position is already in `out` or dropped. Copying waits until a word is
  // left out, so a text under the limit is returned without being rebuilt.
  std::size_t copied = 0;
  std::size_t row = 0;
  std::size_t lastEnd = JSStringView::npos;
  std::size_t leftOut = 0;
  std::size_t i = 0;
  while (i < view.size()) {
    std::optional<Word> w = word(view, i, isBOrQ, false);
    if (!w) {
      i = nextWordStart(view, i);
      continue;
    }
    // Skipping white space from the previous word's end reaches this word only when nothing else
    // lies between them. Words that touch count as adjacent too.
    const bool adjacent = lastEnd != JSStringView::npos && skipWhitespace(view, lastEnd) >= i;
    row = adjacent ? row + 1 : 1;
    if (row > maxJoinedWords) {
      // Copies up to the end of the last word before this one, which drops the gap as well. For
      // the next word left out, `copied` already equals `lastEnd`, so nothing is added. A row of
      // 252 words keeps 250 and counts 2.
      out.append(view.substr(copied, lastEnd - copied));
      copied = w->end;
      ++leftOut;
    }
    lastEnd = w->end;
    i = w->end;
  }
  if (leftOut == 0) return text;
  wordsLeftOutHere.insert(leftOut);
  out.append(view.substr(copied));
  return out;
}

JSString decodeAllWords(const JSString& text) {
  JSStringView view = text;
  JSString out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < view.size()) {
    if (std::optional<Word> w = word(view, i, isBOrQ, true)) {
      out += decodeWord(view.substr(w->charsetStart, w->charsetEnd - w->charsetStart), w->letter,
                        view.substr(w->textStart, w->textEnd - w->textStart));
      i = w->end;
    } else {
      std::size_t next = nextWordStart(view, i);
      out.append(view.substr(i, next - i));
      i = next;
    }
  }
  return out;
}

// Works in two passes: the first tidies white space and underscores on text units, the second
// turns escapes into bytes once the text is UTF-8.
Bytes decodeQ(JSStringView text) {
  // Senders that fold lines inside a word leave white space between "=" and its hex digits.
  JSString normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (u == u'=') {
      std::size_t j = skipWhitespace(text, i + 1);
      normalised += u'=';
      // Stepping to j - 1 lets the loop's increment land on the hex digit, so "= 41" becomes "=41"
      // and later the byte for "A". If no hex digit follows, the white space stays and turns into
      // spaces.
      if (j > i + 1 && j < text.size() && ascii::isHexDigit(text[j])) i = j - 1;
      continue;
    }
    normalised += (u == u'_' || NJS::isWhitespace(u)) ? u' ' : u;
  }
  Bytes utf8;
  NJS::appendUTF8(normalised, utf8);
  Bytes bytes;
  bytes.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::uint8_t b = utf8[i];
    // An "=" without two hex digits after it is not an escape and is kept as a literal byte.
    if (b == '=' && i + 2 < utf8.size() && ascii::isHexDigit(utf8[i + 1]) && ascii::isHexDigit(utf8[i + 2])) {
      bytes.push_back(static_cast<std::uint8_t>(ascii::hexValue(utf8[i + 1]) * 16 + ascii::hexValue(utf8[i + 2])));
      i += 2;
      continue;
    }
    bytes.push_back(b);
  }
  return bytes;
}

// decodeWord drops everything else before decoding, so stray spaces do not shift the groups of
// four. "=" has to stay because decodeBase64 works out the length from the padding.
bool isBase64Unit(char16_t u) {
  return ascii::isAlphanumeric(u) || u == u'+' || u == u'/' || u == u'=';
}

// A "*" that ends a parameter name, alone or after a segment number, optionally followed by
// a final "*" that marks the segment as encoded.
struct Continuation {
  // Also the length of the base name, since the name is cut here.
  std::size_t star;
  // A view into the name that was passed in, so it must not outlive that string.
  std::optional<JSStringView> digits;
  bool encoded;
};

// "filename*0*" gives star 8, digits "0" and encoded; "filename*1" is a plain segment; "filename*"
// is encoded with no digits. A "*" that fits none of these forms is passed over and the next one
// tried, so "a*b*1" has the base "a*b".
std::optional<Continuation> continuationOf(JSStringView name) {
  for (std::size_t star = 0; star < name.size(); ++star) {
    if (name[star] != u'*') continue;
    std::size_t i = star + 1;
    if (i == name.size()) return Continuation{star, std::nullopt, true};
    std::size_t digitsStart = i;
    while (i < name.size() && ascii::isDigit(name[i])) ++i;
    if (i == digitsStart) continue;
    JSStringView digits = name.substr(digitsStart, i - digitsStart);
    if (i == name.size()) return Continuation{star, digits, false};
    if (i + 1 == name.size() && name[i] == u'*') return Continuation{star, digits, true};
  }
  return std::nullopt;
}

// The four units that JavaScript treats as line ends.
bool isLineTerminator(char16_t u) { return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029; }

struct Piece {
  double nr;
  JSString value;
};

// Gathers all the segments of one base name. The charset stays absent unless a first encoded
// segment declares one.
struct Slot {
  std::optional<JSString> charset;
  std::vector<Piece> values;
};

}  // namespace

JSString decodeWords(const JSString& whole) {
  // Text that holds just the marker goes through as well, so that removeJoins takes the marker
  // out.
  if (!contains(whole, wordStart) && !contains(whole, joinMarker)) return whole;
  const JSString text = capJoinedWords(whole);
  // Two rounds at most: glued, then word by word.
  for (bool join : {true, false}) {
    // With "=?utf-8?Q?=C3?= =?utf-8?Q?=A9?=" the joined round decodes C3 A9 together as "é", where
    // each word alone would give U+FFFD. In the second round markJoins returns its input
    // untouched.
    JSString marked = markJoins(markJoins(text, true, join), false, join);
    JSString result = decodeAllWords(removeSpaceBetweenWords(removeJoins(marked)));
    if (!join || !NJS::indexOf(result, char16_t{0xFFFD})) return result;
  }
  return text;  // not reached
}

std::set<std::size_t> takeWordsLeftOut() { return std::exchange(wordsLeftOutHere, {}); }

std::string wordsLeftOutWarning(std::size_t count) {
  return std::to_string(count) + " more encoded word" + (count == 1 ? " is" : "s are") +
         " not listed: a header joins at most " + std::to_string(maxJoinedWords) + " in a row.";
}

JSString decodeWord(JSStringView charset, char16_t encoding, JSStringView text) {
  JSStringView name = charset.substr(0, std::min(charset.find(u'*'), charset.size()));
  // Stays empty for a letter other than B or Q, which then decodes no bytes at all.
  Bytes bytes;
  if (isQ(encoding)) {
    bytes = decodeQ(text);
  } else if (isB(encoding)) {
    Bytes encoded;
    encoded.reserve(text.size());
    for (char16_t u : text)
      if (isBase64Unit(u)) encoded.push_back(static_cast<std::uint8_t>(u));
    bytes = decodeBase64(encoded);
  }
  return decodeBytes(bytes, name);
}

Bytes decodeBase64(ByteView encoded) {
  const std::size_t n = encoded.size();
  // Counts full groups, rounded up, then takes off what the last group lacks: "SGk=" starts at 3
  // and loses 1 for its padding. Two left-over units give one byte and three give two. A single
  // left-over unit other than "=" keeps all three bytes of its group.
  std::size_t length = (n + 3) / 4 * 3;
  if (n % 4 == 2) {
    length = length >= 2 ? length - 2 : 0;
  } else if (n % 4 == 3) {
    length -= 1;
  } else if (n > 0 && encoded[n - 1] == '=') {
    length -= 1;
    if (n >= 2 && encoded[n - 2] == '=') length = length >= 1 ? length - 1 : 0;
  }
  Bytes out(length);
  const auto& lookup = base64Lookup();
  // Positions past the end read as 0, so a short last group needs no case of its own.
  auto at = [&](std::size_t i) -> std::uint32_t { return i < n ? lookup[encoded[i]] : 0; };
  std::size_t written = 0;
  for (std::size_t i = 0; i < n && written < length; i += 4) {
    std::uint32_t c1 = at(i), c2 = at(i + 1), c3 = at(i + 2), c4 = at(i + 3);
    // The casts cut off the high bits that belong to the byte before. For "SGk=" the values 18, 6,
    // 36, 0 give 72 and 105, which is "Hi".
    const std::uint8_t group[3] = {static_cast<std::uint8_t>(c1 << 2 | c2 >> 4), static_cast<std::uint8_t>(c2 << 4 | c3 >> 2),
                                   static_cast<std::uint8_t>(c3 << 6 | c4)};
    // Stops at the computed length, so the zero bytes made from padding are never written.
    std::size_t count = std::min<std::size_t>(3, length - written);
    std::copy(group, group + count, out.begin() + static_cast<std::ptrdiff_t>(written));
    written += count;
  }
  return out;
}

JSString stripComments(JSStringView text) {
  JSString out;
  out.reserve(text.size());
  // Comments nest, so a count is needed: `a (b (c) d) "e(f)"` keeps the "a", both spaces around
  // the comment, and the quoted part whole. A comment that is never closed swallows the rest of
  // the text.
  std::size_t depth = 0;
  bool quoted = false;
  auto isSpecial = [](char16_t u) { return u == u'\\' || u == u'"' || u == u'(' || u == u')'; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    if (!isSpecial(u)) {
      // A stretch of ordinary units is kept or dropped whole.
      std::size_t end = i + 1;
      while (end < text.size() && !isSpecial(text[end])) ++end;
      if (depth == 0) out.append(text.substr(i, end - i));
      i = end - 1;
      continue;
    }
    if (u == u'\\') {
      // Both units are kept because parseStructuredHeader resolves the escape later. Inside a
      // comment both are dropped, so an escaped ")" does not close it.
      if (depth == 0) {
        out += u;
        if (i + 1 < text.size()) out += text[i + 1];
      }
      ++i;
      continue;
    }
    // Quotes count only outside comments; one inside a comment must not hide the ")" that ends it.
    if (depth == 0 && u == u'"') {
      out += u;
      quoted = !quoted;
      continue;
    }
    if (!quoted && u == u'(') {
      ++depth;
      continue;
    }
    if (!quoted && u == u')' && depth > 0) {
      --depth;
      continue;
    }
    // Keeps parentheses inside quotes and a ")" that closes nothing; a quote inside a comment is
    // dropped.
    if (depth == 0) out += u;
  }
  return out;
}

NativeStructuredHeader parseStructuredHeader(JSStringView value) {
  JSString text = stripComments(value);
  NativeStructuredHeader header;
  // Empty while the main value is being read; the stored text then goes to header.value instead of
  // a parameter.
  std::optional<JSString> key;
  JSString buffer;
  bool quoted = false;
  bool keyStage = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // While a name is being read only "=" has a meaning; quotes and backslashes are ordinary units
    // here.
    if (keyStage) {
      if (u == u'=') {
        key = NJS::toLowerCase(NJS::trim(JSStringView(buffer)));
        buffer.clear();
        keyStage = false;
      } else {
        std::size_t end = std::min(text.find(u'=', i), text.size());
        buffer.append(JSStringView(text).substr(i, end - i));
        i = end - 1;
      }
      continue;
    }
    if (u != u'\\' && u != u'"' && u != u';') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != u'\\' && text[end] != u'"' && text[end] != u';') ++end;
      buffer.append(JSStringView(text).substr(i, end - i));
      i = end - 1;
    } else if (u == u'\\') {
      if (i + 1 >= text.size()) break;
      buffer += text[++i];
    } else if (u == u'"') {
      // The quotes themselves never reach the buffer, they only protect ";". `attachment;
      // filename="a;b.txt"` gives the file name a;b.txt.
      quoted = !quoted;
    } else if (u == u';' && !quoted) {
      JSString part(NJS::trim(JSStringView(buffer)));
      if (key) {
        header.params.set(*key, std::move(part));
      } else {
        header.value = std::move(part);
      }
      buffer.clear();
      keyStage = true;
    } else {
      buffer += u;
    }
  }
  JSString rest(NJS::trim(JSStringView(buffer)));
  // Ending while still reading a name means no "=" came: the name is stored with an empty value,
  // and a bare final ";" adds nothing.
  if (!keyStage) {
    if (key) {
      header.params.set(*key, std::move(rest));
    } else {
      header.value = std::move(rest);
    }
  } else if (!rest.empty()) {
    header.params.set(NJS::toLowerCase(rest), JSString());
  }
  if (!header.value.empty()) header.value = NJS::toLowerCase(header.value);
  // Has to wait until every parameter is in, because numbered segments may come in any order.
  decodeParameterValueContinuations(header);
  return header;
}

void decodeParameterValueContinuations(NativeStructuredHeader& header) {
  // The hash map has no dependable order, so this keeps base names as they first appeared, and the
  // merged parameters are set in that order.
  std::vector<JSString> order;
  std::unordered_map<JSString, Slot> slots;
  std::unordered_set<JSString> seen;
  for (const JSString& name : header.params.keys()) {
    std::optional<Continuation> continuation = continuationOf(name);
    if (!continuation) continue;
    JSString base = NJS::toLowerCase(JSStringView(name).substr(0, continuation->star));
    double nr = continuation->digits ? NJS::parseDecimal(*continuation->digits) : 0;
    // Only NaN differs from itself. It would break the ordering that the sort below relies on, so
    // it becomes 0.
    if (nr != nr) nr = 0;
    auto [slot, isNew] = slots.try_emplace(base);
    if (isNew) order.push_back(base);
    JSString value = header.params.get(name).value_or(JSString());
    // Only an encoded segment numbered 0, or one with no number, can carry the charset prefix;
    // quotes in later segments are plain text.
    if (continuation->encoded && nr == 0 && !value.empty()) {
      std::size_t first = value.find(u'\'');
      std::size_t second = first == JSString::npos ? JSString::npos : value.find(u'\'', first + 1);
      // "utf-8'en'%e2%82%ac" has its quotes at 5 and 8, so the charset is "utf-8" and "%e2%82%ac"
      // remains. With fewer than two quotes, or a line end after the second, the value is kept
      // whole.
      if (second != JSString::npos &&
          std::none_of(value.begin() + static_cast<std::ptrdiff_t>(second) + 1, value.end(), isLineTerminator)) {
        JSString charset = value.substr(0, first);
        slot->second.charset = charset.empty() ? JSString(u"utf-8") : charset;
        value = value.substr(second + 1);
      }
    }
    slot->second.values.push_back(Piece{nr, std::move(value)});
    seen.insert(name);
  }
  // Removed together after the loop, which is still walking the keys, and before the merged values
  // are set under their base names.
  header.params.remove(seen);
  for (const JSString& base : order) {
    Slot& slot = slots[base];
    // Sorted by number, so 10 follows 9; a stable sort keeps segments with equal numbers in header
    // order.
    std::stable_sort(slot.values.begin(), slot.values.end(), [](const Piece& a, const Piece& b) { return a.nr < b.nr; });
    JSString joined;
    // Joined before the percent escapes are decoded, so a character whose bytes are split over two
    // segments still comes out whole.
    for (const Piece& piece : slot.values) joined += piece.value;
    std::optional<JSStringView> charset;
    if (slot.charset) charset = *slot.charset;
    header.params.set(base, decodeURIComponentWithCharset(joined, charset));
  }
}

JSString decodeURIComponentWithCharset(JSStringView text, std::optional<JSStringView> charset) {
  Bytes bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t u = text[i];
    // A "%" without two hex digits after it falls through and is kept as it stands.
    if (u == u'%' && i + 2 < text.size() && ascii::isHexDigit(text[i + 1]) && ascii::isHexDigit(text[i + 2])) {
      bytes.push_back(static_cast<std::uint8_t>(ascii::hexValue(text[i + 1]) * 16 + ascii::hexValue(text[i + 2])));
      i += 2;
    } else if (u > 0x7E) {
      NJS::appendUTF8(text.substr(i, 1), bytes);
    } else {
      bytes.push_back(static_cast<std::uint8_t>(u));
    }
  }
  // An empty charset counts as none given.
  if (!charset || charset->empty()) charset = u"utf-8";
  return decodeBytes(bytes, charset);
}

}  // namespace letterwise::NativeMIMEHeaders
