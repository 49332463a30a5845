#include "LetterwiseKit/Model/ReadableMessage.hpp"

#include <algorithm>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::ReadableMessage {
namespace {

bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

bool startsWith(ByteView bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// UTF-16 in the given byte order; a last odd byte is half a character and left out.
Bytes utf16AsUtf8(ByteView bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(bigEndian ? (bytes[i] << 8) | bytes[i + 1] : bytes[i] | (bytes[i + 1] << 8)));
  const std::string text = utf16ToUtf8(units);
  return Bytes(text.begin(), text.end());
}

// A header field's line: a name of printable ASCII without a colon, blanks allowed before the
// colon, then text without control characters other than tabs.
bool isHeaderFieldLine(ByteView line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] > 0x20 && line[at] < 0x7F && line[at] != ':') ++at;
  if (at == 0) return false;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  if (at == line.size() || line[at] != ':') return false;
  return std::none_of(line.begin() + static_cast<std::ptrdiff_t>(at), line.end(),
                      [](std::uint8_t byte) { return (byte < 0x20 && byte != '\t') || byte == 0x7F; });
}

// Why the bytes hold no message, or none when they hold one: the header block, up to its
// first empty line, must hold a header field whose line ends before the file does; a message
// with an empty header block (its first line is empty) must hold text, not binary bytes. Each
// line is looked at once, and the walk stops at the first field.
std::optional<std::string> whyNoMessage(ByteView bytes) {
  if (std::all_of(bytes.begin(), bytes.end(), isBlank)) {
    return bytes.empty() ? "The file is empty." : "The file holds nothing but blank lines and spaces.";
  }
  const std::string notAMessage = "The file has no header fields, so it is not an email message.";
  if (bytes[0] == '\n' || (bytes.size() > 1 && bytes[0] == '\r' && bytes[1] == '\n')) {
    if (std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end()) return notAMessage;
    return std::nullopt;
  }
  bool fieldCutShort = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const auto lineFeed =
        std::find(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end(), std::uint8_t{'\n'});
    const std::size_t end = static_cast<std::size_t>(lineFeed - bytes.begin());
    ByteView line = bytes.subspan(start, end - start);
    if (!line.empty() && line.back() == '\r') line = line.first(line.size() - 1);
    const bool ended = lineFeed != bytes.end();
    if (line.empty() && ended) break;  // the header block ends here
    if (isHeaderFieldLine(line)) {
      if (ended) return std::nullopt;
      fieldCutShort = true;
    }
    start = end + 1;
  }
  if (fieldCutShort) return "The file ends before its first header field does.";
  return notAMessage;
}

}  // namespace

Prepared internetMessage(ByteView file, MailFormat format) {
  Prepared prepared;
  prepared.view_ = file;
  if (format == MailFormat::emlx) {
    EmlxMessage emlx = emlxMessage(file);
    prepared.view_ = emlx.message;
    if (emlx.warning) prepared.warnings_.push_back(std::move(*emlx.warning));
  }
  const ByteView message = prepared.view_;
  const bool hadMark =
      startsWith(message, {0xEF, 0xBB, 0xBF}) || startsWith(message, {0xFF, 0xFE}) || startsWith(message, {0xFE, 0xFF});
  if (startsWith(message, {0xEF, 0xBB, 0xBF})) {
    prepared.view_ = message.subspan(3);
  } else if (startsWith(message, {0xFF, 0xFE}) || startsWith(message, {0xFE, 0xFF})) {
    prepared.converted_ = utf16AsUtf8(message.subspan(2), message[0] == 0xFE);
    prepared.warnings_.push_back(
        "The file is saved as UTF-16 text; it was read as text, so parts that declare another character set may "
        "show wrongly.");
  }
  if (hadMark && prepared.bytes().empty()) throw MailParseError("The file holds nothing but a byte-order mark.");
  if (std::optional<std::string> why = whyNoMessage(prepared.bytes())) throw MailParseError(*why);
  return prepared;
}

void refuseWhenNothingWasRead(const ParsedMessage& message, MailFormat format) {
  if (!isCompoundFile(format)) return;
  if (std::find(message.warnings.begin(), message.warnings.end(), shortFileWarning) == message.warnings.end()) return;
  // A stream past the end of the file reads as zeros: a body of them is none.
  const auto blank = [](const std::optional<std::string>& text) {
    return !text || std::all_of(text->begin(), text->end(),
                                [](char c) { return c == 0 || isBlank(static_cast<std::uint8_t>(c)); });
  };
  const bool nothing = message.subject.empty() && !message.from && !message.sender && message.to.empty() &&
                       message.cc.empty() && blank(message.text) && blank(message.html) &&
                       message.attachmentNames.empty();
  if (nothing) throw MailParseError(std::string(cutShortSentence));
}

}  // namespace letterwise::ReadableMessage
