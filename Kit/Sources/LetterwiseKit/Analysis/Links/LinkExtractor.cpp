#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/Shares.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/HTML/HTMLTokenizer.hpp"
#include "LetterwiseKit/Platform/Regex.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::LinkExtractor {
namespace {

using Source = LinkReport::Source;

// An anchor's text stops growing once it holds this many user-perceived characters.
constexpr std::size_t maxAnchorCharacters = 2000;

// Enough code points before a join to decide whether the characters on both sides belong
// together; no real character sequence needs more.
constexpr std::size_t joinContextCodePoints = 32;

const Regex& urlPattern() {
  static const Regex pattern(R"re((?i)\b(?:https?://|www\.)[^\s<>"'`{}|\\^\[\]]+)re");
  return pattern;
}

constexpr std::string_view asciiTrailingPunctuation = ".,;:!?)'\"";
constexpr std::array<std::string_view, 3> otherTrailingPunctuation{"\u00BB", "\u201D", "\u2019"};

bool isTrailingPunctuation(std::string_view character) {
  if (character.size() == 1) return asciiTrailingPunctuation.find(character[0]) != std::string_view::npos;
  return std::find(otherTrailingPunctuation.begin(), otherTrailingPunctuation.end(), character) !=
         otherTrailingPunctuation.end();
}

bool endsWithTrailingPunctuation(std::string_view text) {
  if (text.empty()) return false;
  if (isTrailingPunctuation(text.substr(text.size() - 1))) return true;
  return std::any_of(otherTrailingPunctuation.begin(), otherTrailingPunctuation.end(),
                     [&](std::string_view p) { return text.ends_with(p); });
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Only text holding "://" or "www." can hold an address, and most text (above all the
// many small text tokens of HTML) holds neither; it is spared the regular expression.
bool mayHoldAddress(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return true;
  for (std::size_t at = text.find('.', 3); at != std::string_view::npos; at = text.find('.', at + 1))
    if (startsWithIgnoringAsciiCase(text.substr(at - 3), "www.")) return true;
  return false;
}

// How much of a match stays once trailing punctuation is removed one character at a time;
// a closing parenthesis stays when the match opens at least as many as it closes. The
// parentheses are counted once, so a match ending in a long run of them is still trimmed in
// one pass.
std::size_t trimmedLength(std::string_view match) {
  // Most addresses end in a letter, a digit or a slash: nothing to look at.
  if (!endsWithTrailingPunctuation(match)) return match.size();
  std::size_t opening = 0;
  std::size_t closing = 0;
  // Where the run of trailing punctuation at the end begins. Each character of the run is
  // one code point, so the run can be walked back code point by code point.
  std::size_t runStart = match.size();
  bool inRun = false;
  const auto visit = [&](std::size_t start, std::size_t end) {
    const std::string_view character = match.substr(start, end - start);
    if (character == "(") ++opening;
    if (character == ")") ++closing;
    const bool punctuation = isTrailingPunctuation(character);
    if (punctuation && !inRun) runStart = start;
    inRun = punctuation;
  };
  // The pattern admits no line breaks, so in ASCII every byte is a character of its own.
  if (isAscii(match)) {
    for (std::size_t i = 0; i < match.size(); ++i) visit(i, i + 1);
  } else {
    unicode::forEachGrapheme(match, visit);
  }
  if (!inRun) return match.size();
  std::size_t keep = match.size();
  while (keep > runStart) {
    std::size_t start = previousUtf8Boundary(match, keep, runStart);
    if (match.substr(start, keep - start) == ")") {
      if (opening >= closing) break;
      --closing;
    }
    keep = start;
  }
  return keep;
}

// What the pattern makes of each ASCII character, asked of the pattern itself once, so that
// the scan of ASCII text below cannot come to differ from it.
struct AsciiVerdicts {
  std::array<bool, 128> continuesAddress{};  // may stand inside an address
  std::array<bool, 128> joinsWord{};         // no address begins right after it
};

const AsciiVerdicts& asciiVerdicts() {
  static const AsciiVerdicts verdicts = [] {
    AsciiVerdicts v;
    for (char16_t c = 0; c < 128; ++c) {
      const std::u16string inside = u"www.a" + std::u16string(1, c) + u"a";
      const auto whole = urlPattern().allMatches(inside);
      v.continuesAddress[c] = !whole.empty() && whole.front().start == 0 && whole.front().end == inside.size();
      const std::u16string after = std::u16string(1, c) + u"www.a";
      const auto found = urlPattern().allMatches(after);
      v.joinsWord[c] = found.empty() || found.front().start != 1;
    }
    return v;
  }();
  return verdicts;
}

// The pattern's matches in ASCII text without a trip through UTF-16 and the regular
// expression engine, which a body of a million addresses would spend most of its time in.
// ASCII has no combining marks, no look-alike letter cases and no spaces beyond its own, so
// a match is a scheme or "www." (in any letter case) after no word character, then the
// longest run of characters the pattern admits, of at least one.
template <typename Found>
void forEachAsciiMatch(std::string_view text, Found found) {
  const AsciiVerdicts& v = asciiVerdicts();
  const auto continues = [&](std::size_t at) {
    return at < text.size() && v.continuesAddress[static_cast<unsigned char>(text[at])];
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const char lower = static_cast<char>(text[at] | 0x20);
    if ((lower != 'h' && lower != 'w') || (at > 0 && v.joinsWord[static_cast<unsigned char>(text[at - 1])])) {
      ++at;
      continue;
    }
    const std::string_view rest = text.substr(at);
    std::size_t end = at;
    if (startsWithIgnoringAsciiCase(rest, "https://"))
      end += 8;
    else if (startsWithIgnoringAsciiCase(rest, "http://"))
      end += 7;
    else if (startsWithIgnoringAsciiCase(rest, "www."))
      end += 4;
    if (end == at || !continues(end)) {
      ++at;
      continue;
    }
    while (continues(end)) ++end;
    found(text.substr(at, end - at));
    at = end;
  }
}

// Each address of a text as urlsInText describes it, in text order, once the text is known
// to be worth a look and whether it is ASCII.
template <typename Found>
void forEachMatch(std::string_view text, bool ascii, Found found) {
  const auto trimmed = [&](std::string_view match) { found(match.substr(0, trimmedLength(match))); };
  if (ascii) return forEachAsciiMatch(text, trimmed);
  const std::u16string utf16 = utf8ToUtf16(text);
  for (const Regex::Match& match : urlPattern().allMatches(utf16))
    trimmed(utf16ToUtf8(std::u16string_view(utf16).substr(match.start, match.end - match.start)));
}

template <typename Found>
void forEachAddress(std::string_view text, Found found) {
  if (mayHoldAddress(text)) forEachMatch(text, isAscii(text), found);
}

// The text collected for an open anchor, with its length in user-perceived characters
// kept up to date as pieces arrive, so that checking the limit never rescans the text.
class AnchorText {
 public:
  void clear() {
    text_.clear();
    characters_ = 0;
  }

  bool isFull() const { return characters_ >= maxAnchorCharacters; }

  void append(std::string_view piece) {
    if (piece.empty()) return;
    // After an ASCII character, a printable ASCII one always begins a new character, and
    // what follows it no longer depends on what came before.
    const auto first = static_cast<unsigned char>(piece.front());
    if ((text_.empty() || static_cast<unsigned char>(text_.back()) < 0x80) && first >= 0x20 && first < 0x7F) {
      characters_ += unicode::graphemeCount(piece);
      text_ += piece;
      return;
    }
    // Otherwise a character may begin before the join; count anew from a little before it.
    const std::size_t context = contextStart();
    std::string joined = text_.substr(context);
    const std::size_t join = joined.size();
    joined += piece;
    bool breakAtJoin = join == 0;
    std::size_t endsAfterJoin = 0;
    unicode::forEachGrapheme(joined, [&](std::size_t, std::size_t end) {
      if (end == join) breakAtJoin = true;
      if (end > join) ++endsAfterJoin;
    });
    characters_ += endsAfterJoin - (breakAtJoin ? 0 : 1);
    text_ += piece;
  }

  const std::string& text() const { return text_; }

 private:
  std::size_t contextStart() const {
    std::size_t offset = text_.size();
    for (std::size_t n = 0; n < joinContextCodePoints && offset > 0; ++n)
      offset = utf8CodePointBefore(text_, offset).start;
    return offset;
  }

  std::string text_;
  std::size_t characters_ = 0;
};

// Whether no address goes on past this character and one may begin right after it: a text
// cut after it holds, on each side, the addresses the whole text holds there.
bool partsAddresses(char c) {
  const AsciiVerdicts& v = asciiVerdicts();
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x80 && !v.continuesAddress[byte] && !v.joinsWord[byte];
}

// An ASCII text of many addresses, such as a body of nothing else, is scanned in pieces on a
// few threads.
void appendAsciiAddressesInPieces(std::vector<Raw>& out, std::string_view text, Source source, std::size_t threads) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t t = 1; t < threads; ++t) {
    std::size_t cut = std::max(cuts.back(), t * (text.size() / threads));
    while (cut < text.size() && !(cut > 0 && partsAddresses(text[cut - 1]))) ++cut;
    cuts.push_back(cut);
  }
  cuts.push_back(text.size());
  std::vector<std::vector<std::string_view>> found(threads);
  Shares::run(threads, threads, [&](std::size_t from, std::size_t to) {
    for (std::size_t piece = from; piece < to; ++piece)
      forEachMatch(text.substr(cuts[piece], cuts[piece + 1] - cuts[piece]), true,
                   [&](std::string_view url) { found[piece].push_back(url); });
  });
  std::size_t total = out.size();
  for (const auto& piece : found) total += piece.size();
  out.reserve(total);
  for (const auto& piece : found)
    for (std::string_view url : piece) out.push_back({std::string(url), std::nullopt, source});
}

void appendAddresses(std::vector<Raw>& out, std::string_view text, Source source) {
  constexpr std::size_t leastBytesPerThread = 256 * 1024;
  if (!mayHoldAddress(text)) return;
  const bool ascii = isAscii(text);
  if (const std::size_t threads = Shares::threadsFor(text.size(), leastBytesPerThread); threads > 1 && ascii)
    return appendAsciiAddressesInPieces(out, text, source, threads);
  forEachMatch(text, ascii, [&](std::string_view url) { out.push_back({std::string(url), std::nullopt, source}); });
}

// The target an anchor or area names, trimmed; empty when it names none.
std::string hrefOf(const HTMLToken& token) {
  const std::string* href = token.attribute("href");
  return href ? unicode::trimWhiteSpaceAndNewlines(*href) : std::string();
}

void extractFromHTML(std::vector<Raw>& out, std::string_view html) {
  HTMLTokenizer tokenizer{std::string(html)};
  // An anchor's text is what the reduced body shows of it: whatever the reducer hides
  // (a span styled display:none, an element marked hidden) the reader never sees.
  HTMLReducer::Visibility visibility;
  std::optional<std::string> openHref;
  AnchorText buffer;
  auto emit = [&] {
    if (openHref)
      out.push_back({std::move(*openHref), unicode::trimWhiteSpaceAndNewlines(buffer.text()), Source::htmlLink});
    openHref.reset();
    buffer.clear();
  };
  // Every token consumes at least one byte, so the tokens are bounded by the body.
  while (auto token = tokenizer.next()) {
    if (!visibility.shows(*token)) {
      // A hidden address or anchor is still in the message and listed as found there, but
      // it neither ends nor adds to the text of an anchor the reader sees.
      if (token->kind == HTMLToken::Kind::text && !openHref) appendAddresses(out, token->text, Source::htmlText);
      if (token->kind == HTMLToken::Kind::startTag && (token->name == "a" || token->name == "area"))
        if (std::string target = hrefOf(*token); !target.empty())
          out.push_back({std::move(target), std::string(), Source::htmlLink});
      continue;
    }
    switch (token->kind) {
      case HTMLToken::Kind::text:
        if (!openHref) {
          appendAddresses(out, token->text, Source::htmlText);
        } else if (!buffer.isFull()) {
          buffer.append(token->text);
        }
        break;
      case HTMLToken::Kind::startTag: {
        const std::string& name = token->name;
        if (name == "a" || name == "area") {
          emit();
          std::string target = hrefOf(*token);
          if (target.empty()) break;
          if (name == "area")
            out.push_back({std::move(target), std::string(), Source::htmlLink});
          else
            openHref = std::move(target);
        } else if (name == "img" && openHref) {
          if (const std::string* alt = token->attribute("alt")) {
            buffer.append(" ");
            buffer.append(*alt);
          }
        } else if ((name == "br" || name == "p" || name == "div") && openHref) {
          // Outside an anchor the space would be thrown away when the next one opens.
          buffer.append(" ");
        }
        break;
      }
      case HTMLToken::Kind::endTag:
        if (token->name == "a") emit();
        break;
    }
  }
  emit();
}

}  // namespace

std::vector<std::string> urlsInText(std::string_view text) {
  std::vector<std::string> urls;
  forEachAddress(text, [&](std::string_view url) { urls.emplace_back(url); });
  return urls;
}

std::vector<Raw> extract(const std::optional<std::string>& html, const std::optional<std::string>& text,
                         std::optional<std::int64_t> maxChars) {
  std::vector<Raw> out;
  const auto limit = [&](std::size_t whole) {
    if (!maxChars) return whole;
    return std::min(whole, static_cast<std::size_t>(std::max<std::int64_t>(*maxChars, 0)));
  };
  if (html && !html->empty()) extractFromHTML(out, std::string_view(*html).substr(0, limit(html->size())));
  if (text && !text->empty()) {
    const std::size_t length = maxChars ? unicode::graphemePrefixLength(*text, limit(text->size())) : text->size();
    appendAddresses(out, std::string_view(*text).substr(0, length), Source::plainText);
  }
  return out;
}

std::string identity(const Raw& raw) {
  std::string key = raw.url;
  key += '\0';
  if (raw.text) key += *raw.text;
  return key;
}

}  // namespace letterwise::LinkExtractor
