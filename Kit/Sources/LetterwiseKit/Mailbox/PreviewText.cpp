/*
 * Reduces a message to one short line for a list. A parsed message gives its plain text or its
 * HTML stripped by patterns; line() then blanks invisible characters, previewLine() drops
 * placeholders and link targets and folds the rest, and the caller's limit is applied last. A body
 * that ends up empty gives no value rather than an empty string. headerEnd() stands apart from
 * this path and works on raw bytes.
 */
#include "LetterwiseKit/Mailbox/PreviewText.hpp"

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Platform/Graphemes.hpp"
#include "LetterwiseKit/Platform/Regex.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::PreviewText {
namespace {

// Characters taken before the patterns run, before folding, and kept at most: bounds on
// the work a huge body can cause, fixed whatever the list's own length is.
constexpr std::size_t scannedCharacters = 3000;
constexpr std::size_t foldedCharacters = 1500;
constexpr std::size_t shortenedCharacters = 240;

struct Patterns {
  Regex comment{"<!--.*?(?:-->|\\z)", Regex::dotAll};
  // The back reference ties the closing tag to the name that opened, so "</style>" inside a script
  // does not end the script.
  Regex invisibleElement{"<(head|style|script|title|template|noscript|xml)\\b[^>]*>.*?(?:</\\1\\s*>|\\z)",
                         Regex::caseInsensitive | Regex::dotAll};
  // The word boundary after the name keeps "<b" from matching "<body>" or "<br>"; those fall to
  // otherTag and become a space.
  Regex inlineTag{"</?(?:a|abbr|b|bdi|bdo|cite|code|em|font|i|kbd|mark|q|s|small|span|strike|strong|sub|sup|u|var|wbr)"
                  "\\b[^>]*(?:>|\\z)",
                  Regex::caseInsensitive};
  Regex otherTag{"<[!/?a-zA-Z][^>]*(?:>|\\z)"};
  Regex picturePlaceholder{"\\[(?:image|cid):[^\\]]*\\]", Regex::caseInsensitive};
  Regex linkTarget{"<(?:https?|mailto):[^>\\s]*>", Regex::caseInsensitive};
};

// Compiled once, on first use; magic statics make racing first uses safe.
const Patterns& patterns() {
  static const Patterns compiled;
  return compiled;
}

// Spaces nobody sees and marks that hold no text: left in, they make a line look empty
// or split words oddly.
bool isInvisibleSpace(char32_t c) {
  return c == 0x00A0 || c == 0x00AD || c == 0x034F || (c >= 0x2000 && c <= 0x200D) || c == 0x202F || c == 0x205F ||
         c == 0x2060 || c == 0x3000 || c == 0xFEFF || c == 0xFFFD;
}

}  // namespace

std::optional<std::size_t> headerEnd(ByteView bytes, std::size_t from) {
  const std::size_t n = bytes.size();
  if (from >= n) return std::nullopt;
  // The loop below needs a line feed before the empty line, so a block that starts with its empty
  // line is handled first.
  if (bytes[from] == '\n') return from + 1;
  if (bytes[from] == '\r' && from + 1 < n && bytes[from + 1] == '\n') return from + 2;
  std::size_t at = from;
  // Each pass moves past one more line feed, so the loop ends within the bytes.
  while (at < n) {
    std::size_t lf = at;
    while (lf < n && bytes[lf] != '\n') ++lf;
    if (lf >= n) return std::nullopt;
    std::size_t p = lf + 1;
    // An optional carriage return is skipped, so both line endings work: in "A: b\r\n\r\nHi" the
    // first line feed is at 5, p is 6, q is 7, and 8 is returned, the offset of "H".
    std::size_t q = (p < n && bytes[p] == '\r') ? p + 1 : p;
    if (q < n && bytes[q] == '\n') return q + 1;
    at = p;
  }
  return std::nullopt;
}

std::optional<std::string> text(ByteView rfc822, const MailboxLimits& limits) {
  ParsedMessage message;
  try {
    message = NativeEML::parse(rfc822);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return ofMessage(message, limits);
}

std::optional<std::string> ofMessage(const ParsedMessage& message, const MailboxLimits& limits) {
  if (message.text && !message.text->empty()) return line(*message.text, limits);
  if (message.html) return line(crudeText(*message.html), limits);
  return std::nullopt;
}

std::string crudeText(std::string_view html) {
  const Patterns& p = patterns();
  std::u16string text = utf8ToUtf16(validUtf8(html));
  // The order matters. Comments and invisible elements go first, while their tags still mark what
  // to remove with them. Inline tags go before otherTag, which would match them too and turn
  // "<b>H</b>ello" into two words. References are decoded last, so that "&lt;b&gt;" stays as text
  // and is not taken for a tag.
  text = p.comment.replaceAll(text, u" ");
  text = p.invisibleElement.replaceAll(text, u" ");
  text = p.inlineTag.replaceAll(text, u"");
  text = p.otherTag.replaceAll(text, u" ");
  return decodeCharacterReferences(utf16ToUtf8(text));
}

std::optional<std::string> previewLine(std::string_view body) {
  const Patterns& p = patterns();
  std::u16string text = utf8ToUtf16(unicode::graphemePrefix(validUtf8(body), scannedCharacters));
  text = p.picturePlaceholder.replaceAll(text, u" ");
  text = p.linkTarget.replaceAll(text, u" ");
  std::string folded = MessageRenderer::singleLine(unicode::graphemePrefix(utf16ToUtf8(text), foldedCharacters));
  if (folded.empty()) return std::nullopt;
  return unicode::graphemePrefix(folded, shortenedCharacters);
}

std::optional<std::string> line(std::string_view body, const MailboxLimits& limits) {
  std::string visible;
  visible.reserve(body.size());
  for (char32_t c : utf8ToCodePoints(validUtf8(body))) appendCodePoint(visible, isInvisibleSpace(c) ? U' ' : c);
  auto shortened = previewLine(visible);
  if (!shortened) return std::nullopt;
  // A negative limit becomes 0 before the cast, which would otherwise turn it into a huge count.
  auto count = static_cast<std::size_t>(limits.previewCharacters > 0 ? limits.previewCharacters : 0);
  // The cut can fall just after a space, so trimming follows it: "Hello world" cut to 6 characters
  // is "Hello ", then "Hello".
  std::string result = unicode::trimSpacesAndTabs(unicode::graphemePrefix(*shortened, count));
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace letterwise::PreviewText
