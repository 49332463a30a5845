/*
 * Cuts HTML bytes into text, start-tag and end-tag tokens on demand: each call of next() looks at
 * the byte at the read position, picks a case and moves the position past what it used. The
 * position is the only state that changes between calls, and the take and skip helpers all advance
 * it, so their order within a case matters. A search for a closing mark that fails moves the
 * position to the end, so broken input is never scanned again for the same mark. Character
 * references are decoded only after a piece has been cut out, which keeps decoded characters from
 * acting as markup.
 */
#include "LetterwiseKit/HTML/HTMLTokenizer.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// The five bytes HTML counts as white space; a vertical tab is not one of them and so stays part
// of a name or value.
bool isSpaceByte(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
// The slash ends a name, so "<br/>" gives "br". A "<" does not: "<a<b>" is one tag named "a<b".
bool isNameTerminator(char c) { return isSpaceByte(c) || c == '/' || c == '>'; }

// Elements whose content is never markup and never shown.
constexpr std::array<std::string_view, 9> rawTextElements{"script", "style",   "textarea", "title",    "xmp",
                                                          "iframe", "noembed", "noframes", "plaintext"};

// Names and attribute names are nearly always ASCII; only the rest needs ICU.
std::string lowerCased(std::string_view bytes) {
  // The loop lowers bytes in place and stops at the first non-ASCII one. The half-lowered copy is
  // then dropped, and the full mapping starts again from the original bytes.
  bool allAscii = true;
  std::string out(bytes);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      allAscii = false;
      break;
    }
    c = ascii::toLower(c);
  }
  if (allAscii) return out;
  return unicode::toLowerFull(validUtf8(bytes));
}

}  // namespace

HTMLToken HTMLToken::makeText(std::string text) {
  HTMLToken token;
  token.kind = Kind::text;
  token.text = std::move(text);
  return token;
}

HTMLToken HTMLToken::makeStartTag(std::string name, HTMLAttributes attributes) {
  HTMLToken token;
  token.kind = Kind::startTag;
  token.name = std::move(name);
  token.attributes = std::move(attributes);
  return token;
}

HTMLToken HTMLToken::makeEndTag(std::string name) {
  HTMLToken token;
  token.kind = Kind::endTag;
  token.name = std::move(name);
  return token;
}

// The map's transparent comparison looks the name up without building a string. The pointer leads
// into this token's map, so it must not outlive the token; null means absent, while an attribute
// without a value gives an empty string.
const std::string* HTMLToken::attribute(std::string_view attributeName) const {
  auto it = attributes.find(attributeName);
  return it == attributes.end() ? nullptr : &it->second;
}

// Compares exactly, so the name must already be lower-case, as takeName() returns it.
bool HTMLTokenizer::isRawText(std::string_view name) {
  return std::find(rawTextElements.begin(), rawTextElements.end(), name) != rawTextElements.end();
}

HTMLTokenizer::HTMLTokenizer(std::string html) : input_(std::move(html)) {}

std::optional<HTMLToken> HTMLTokenizer::next() {
  const std::size_t n = input_.size();
  // Comments, doctypes and processing instructions give no token; each pass of this loop
  // consumes at least one byte, so it ends.
  while (position_ < n) {
    const std::size_t i = position_;
    if (input_[i] != '<') {
      std::size_t end = input_.find('<', i);
      if (end == std::string::npos) end = n;
      position_ = end;
      // Decoding follows the cut, so "&lt;b&gt;" becomes the text "<b>" and never a tag.
      return HTMLToken::makeText(decodeCharacterReferences(validUtf8(std::string_view(input_).substr(i, end - i))));
    }
    // Must come before the test for "!" below, which would end a comment at the first ">" inside
    // it.
    if (startsWith("<!--")) {
      auto close = find("-->", i + 4);
      position_ = close ? *close + 3 : n;
      continue;
    }
    if (i + 1 >= n) {
      position_ = i + 1;
      return HTMLToken::makeText("<");
    }
    const char c = input_[i + 1];
    if (c == '?' || c == '!') {
      movePast('>', i);
      continue;
    }
    // A "</" without a letter after it matches no tag case and falls to the end of the loop, where
    // its "<" becomes text.
    if (c == '/' && i + 2 < n && ascii::isLetter(input_[i + 2])) {
      position_ = i + 2;
      std::string name = takeName();
      // Whatever stands between an end tag's name and its ">" is passed over, attributes included.
      movePast('>', position_);
      return HTMLToken::makeEndTag(std::move(name));
    }
    if (ascii::isLetter(c)) {
      position_ = i + 1;
      std::string name = takeName();
      HTMLAttributes attributes = takeAttributes();
      // Runs after takeAttributes(), which leaves the position just past the tag's ">", where the
      // raw content starts. It also needs the name before the return moves it away.
      if (isRawText(name)) skipRawText(name);
      return HTMLToken::makeStartTag(std::move(name), std::move(attributes));
    }
    // A "<" that opens nothing is text of its own, so "a < b" arrives as three tokens: "a ", "<"
    // and " b". Readers must be ready for adjacent text tokens.
    position_ = i + 1;
    return HTMLToken::makeText("<");
  }
  return std::nullopt;
}

bool HTMLTokenizer::startsWith(std::string_view ascii) const {
  // The subtraction is unsigned and relies on the position never passing the end of the input.
  return input_.size() - position_ >= ascii.size() && std::string_view(input_).substr(position_, ascii.size()) == ascii;
}

std::optional<std::size_t> HTMLTokenizer::find(std::string_view ascii, std::size_t from) const {
  if (from > input_.size()) return std::nullopt;
  std::size_t found = input_.find(ascii, from);
  if (found == std::string::npos) return std::nullopt;
  return found;
}

// Moves just past the first `byte` at or after `from`, or to the end.
void HTMLTokenizer::movePast(char byte, std::size_t from) {
  std::size_t found = from < input_.size() ? input_.find(byte, from) : std::string::npos;
  position_ = found == std::string::npos ? input_.size() : found + 1;
}

std::string HTMLTokenizer::takeName() {
  const std::size_t start = position_;
  while (position_ < input_.size() && !isNameTerminator(input_[position_])) ++position_;
  return lowerCased(std::string_view(input_).substr(start, position_ - start));
}

void HTMLTokenizer::skipSpaces() {
  while (position_ < input_.size() && isSpaceByte(input_[position_])) ++position_;
}

HTMLAttributes HTMLTokenizer::takeAttributes() {
  HTMLAttributes attributes;
  // Each pass consumes at least one byte (a name byte, "=" or ">"), so the loop is bounded
  // by the input.
  while (true) {
    while (position_ < input_.size() && (isSpaceByte(input_[position_]) || input_[position_] == '/')) ++position_;
    // A tag cut off by the end of the input still returns the attributes read so far, and next()
    // still makes a token of it.
    if (position_ >= input_.size()) return attributes;
    if (input_[position_] == '>') {
      ++position_;
      return attributes;
    }
    std::string name = takeAttributeName();
    skipSpaces();
    std::string value;
    if (position_ < input_.size() && input_[position_] == '=') {
      ++position_;
      skipSpaces();
      value = takeAttributeValue();
    }
    // The value has been consumed by now, so dropping a nameless or repeated attribute does not
    // leave its value to be read as further names.
    if (name.empty() || attributes.count(name) != 0) continue;
    // Decoded only here, so a "&quot;" or "&gt;" inside a value cannot end it early.
    attributes.emplace(std::move(name), decodeCharacterReferences(validUtf8(value)));
  }
}

std::string HTMLTokenizer::takeAttributeName() {
  const std::size_t start = position_;
  // Needs a byte to read, which the caller has checked. A stray "=" gives an empty name and stays
  // unread; the caller consumes it along with the value after it.
  if (input_[position_] == '=') return {};
  while (position_ < input_.size()) {
    char c = input_[position_];
    if (isSpaceByte(c) || c == '=' || c == '>' || c == '/') break;
    ++position_;
  }
  return lowerCased(std::string_view(input_).substr(start, position_ - start));
}

std::string HTMLTokenizer::takeAttributeValue() {
  const std::size_t n = input_.size();
  if (position_ < n && (input_[position_] == '"' || input_[position_] == '\'')) {
    const char quote = input_[position_];
    const std::size_t start = position_ + 1;
    std::size_t close = input_.find(quote, start);
    // A quote that is never closed takes the rest of the input as the value.
    if (close == std::string::npos) {
      position_ = n;
      return input_.substr(start);
    }
    position_ = close + 1;
    return input_.substr(start, close - start);
  }
  // An unquoted value ends only at white space or ">", so the slashes of a URL stay in it.
  const std::size_t start = position_;
  while (position_ < n && !isSpaceByte(input_[position_]) && input_[position_] != '>') ++position_;
  return input_.substr(start, position_ - start);
}

// Skips to just past the end tag of a raw-text element, matched without regard to ASCII
// case; an element never closed swallows the rest of the input.
void HTMLTokenizer::skipRawText(std::string_view name) {
  const std::size_t n = input_.size();
  // The length of "</" plus the name, the least that must remain for a match.
  const std::size_t needle = 2 + name.size();
  std::size_t j = position_;
  while (j < n && n - j >= needle) {
    const void* found = std::memchr(input_.data() + j, '<', n - j);
    if (!found) break;
    j = static_cast<std::size_t>(static_cast<const char*>(found) - input_.data());
    if (n - j < needle) break;
    bool match = input_[j + 1] == '/';
    for (std::size_t k = 0; match && k < name.size(); ++k)
      match = (static_cast<unsigned char>(input_[j + 2 + k]) | 0x20) == static_cast<unsigned char>(name[k]);
    // The name must end here, so "</scripts>" does not close a script. The input may also stop
    // right after the name.
    if (match && (j + needle == n || isNameTerminator(input_[j + needle]))) {
      movePast('>', j);
      return;
    }
    ++j;
  }
  position_ = n;
}

}  // namespace letterwise
