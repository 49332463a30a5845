#pragma once

// A forgiving byte-level cutter for the untrusted HTML of mail bodies. It builds no tree and
// never fails: every input, however broken, yields a flat stream of text, start tags and
// end tags. The contents of script, style and the other raw-text elements never become
// tokens, and character references arrive decoded.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

// Attribute name (lower-case) to value (character references decoded, not trimmed); the
// first occurrence of a name wins.
using HTMLAttributes = std::map<std::string, std::string, std::less<>>;

struct HTMLToken {
  enum class Kind { text, startTag, endTag };

  Kind kind = Kind::text;
  std::string text;           // a text token: its decoded text
  std::string name;           // a tag: its lower-case name
  HTMLAttributes attributes;  // a start tag: its attributes

  static HTMLToken makeText(std::string text);
  static HTMLToken makeStartTag(std::string name, HTMLAttributes attributes = {});
  static HTMLToken makeEndTag(std::string name);

  // The attribute's value when the start tag has it.
  const std::string* attribute(std::string_view name) const;

  friend bool operator==(const HTMLToken&, const HTMLToken&) = default;
};

class HTMLTokenizer {
 public:
  // Holds its own copy of the bytes; move the text in to avoid the copy.
  explicit HTMLTokenizer(std::string html);

  // The next token, or nothing at the end. The read position only grows, and every call
  // that returns a token consumes at least one byte.
  std::optional<HTMLToken> next();

  std::size_t position() const { return position_; }

  // Whether the element's content is skipped through its end tag, which then gives no token.
  static bool isRawText(std::string_view name);

 private:
  bool startsWith(std::string_view ascii) const;
  std::optional<std::size_t> find(std::string_view ascii, std::size_t from) const;
  void movePast(char byte, std::size_t from);
  std::string takeName();
  HTMLAttributes takeAttributes();
  std::string takeAttributeName();
  std::string takeAttributeValue();
  void skipSpaces();
  void skipRawText(std::string_view name);

  std::string input_;
  std::size_t position_ = 0;
};

}  // namespace letterwise
