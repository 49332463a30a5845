/*
 * Tells a mail file's format from its first bytes, with the name settling what they leave open,
 * and cuts the message out of an .emlx file. The count line has two readers: emlxDeclaredLength
 * takes only a clean positive number, while emlxCountLineEnd also accepts a damaged one and
 * reports just where the line ends. emlxMessage uses the second to find the message's start and
 * the first to find its end, and searches for the property list when the count does not fit. The
 * message it returns is a view into the caller's bytes, which must outlive it.
 */
#include "LetterwiseKit/Model/MailFormat.hpp"

#include <algorithm>
#include <charconv>

#include "LetterwiseKit/Platform/Regex.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

constexpr std::uint8_t compoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::uint8_t tnefSignature[] = {0x78, 0x9F, 0x3E, 0x22};

template <std::size_t N>
bool startsWith(ByteView data, const std::uint8_t (&prefix)[N]) {
  // The size is compared first, so data shorter than the prefix is not read past its end.
  return data.size() >= N && std::equal(prefix, prefix + N, data.begin());
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A saved web archive announces itself with a multipart/related body or a "Saved by" sender.
bool looksLikeWebArchive(ByteView head) {
  std::u16string text;
  text.reserve(head.size());
  // One unit per byte, with no decoding that could fail; the patterns are plain ASCII, so a '?'
  // for each high byte loses nothing they look for.
  for (std::uint8_t byte : head) text += byte >= 0x80 ? u'?' : static_cast<char16_t>(byte);
  static const Regex mimeVersion("(?m)^mime-version:", Regex::caseInsensitive);
  static const Regex related("(?m)^content-type:\\s*multipart/related", Regex::caseInsensitive);
  static const Regex savedBy("(?m)^from:\\s*<?saved by", Regex::caseInsensitive);
  // Both signs count only beside a MIME-Version line. With (?m) each pattern may match at the
  // start of any line in the head.
  if (!mimeVersion.search(text)) return false;
  return related.search(text) || savedBy.search(text);
}

bool beginsWithHeaderLine(std::string_view text) {
  // White space must follow the colon: "Subject: x" passes, "Subject:x" does not.
  static const Regex headerLine("^[A-Za-z-]+:\\s");
  auto utf16 = utf8ToUtf16(text);
  auto match = headerLine.firstMatch(utf16);
  return match && match->start == 0;
}

// The first line of a file named .emlx, when it is a count of some form (a run of letters,
// digits and signs, however damaged) followed by a header line: the end of that line.
std::optional<std::size_t> emlxCountLineEnd(ByteView head) {
  // The line feed must be among the first 24 bytes; a longer first line is no count line.
  ByteView window = head.first(std::min<std::size_t>(head.size(), 24));
  auto lineFeed = std::find(window.begin(), window.end(), std::uint8_t{0x0A});
  if (lineFeed == window.end()) return std::nullopt;
  const std::size_t lineEnd = static_cast<std::size_t>(lineFeed - window.begin());
  std::string line = unicode::trimWhiteSpaceAndNewlines(validUtf8(head.first(lineEnd)));
  // "12a4" and "-5" pass, but "Subject: x" fails on its colon and space, so an ordinary message's
  // first header is not taken for a count.
  const auto countCharacter = [](char c) { return ascii::isAlphanumeric(c) || c == '-' || c == '+'; };
  if (line.empty() || !std::all_of(line.begin(), line.end(), countCharacter)) return std::nullopt;
  std::size_t restEnd = std::min<std::size_t>(head.size(), 512);
  std::size_t restStart = std::min(lineEnd + 1, restEnd);
  if (!beginsWithHeaderLine(validUtf8(head.subspan(restStart, restEnd - restStart)))) return std::nullopt;
  return lineEnd;
}

bool isBlank(std::uint8_t byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

// Where the property list that ends an .emlx file begins: the last line that opens an XML
// declaration, when the file ends with the list's closing tag.
std::optional<std::size_t> propertyListStart(ByteView rest) {
  std::size_t end = rest.size();
  while (end > 0 && isBlank(rest[end - 1])) --end;
  static constexpr std::string_view closing = "</plist>";
  if (end < closing.size() || !std::equal(closing.begin(), closing.end(), rest.begin() + (end - closing.size())))
    return std::nullopt;
  static constexpr std::string_view opening = "<?xml";
  // Goes backwards, so an XML declaration quoted earlier in the message does not win over the
  // list's own. The test comes before the decrement, which lets the unsigned index reach 0 without
  // wrapping.
  for (std::size_t at = end - closing.size(); at-- > 0;) {
    // Only a '<' at the very start or right after a line feed can open the list.
    if (rest[at] != '<' || (at > 0 && rest[at - 1] != '\n')) continue;
    if (rest.size() - at >= opening.size() && std::equal(opening.begin(), opening.end(), rest.begin() + at)) return at;
  }
  return std::nullopt;
}

// Whether the property list, or only blank space to the end, follows `at`.
bool plistOrEndAt(ByteView rest, std::size_t at) {
  while (at < rest.size() && isBlank(rest[at])) ++at;
  static constexpr std::string_view opening = "<?xml";
  // `at` must not exceed the size, as the subtraction is unsigned; emlxMessage checks the count
  // before it calls.
  return at == rest.size() ||
         (rest.size() - at >= opening.size() && std::equal(opening.begin(), opening.end(), rest.begin() + at));
}

}  // namespace

bool isCompoundFile(MailFormat format) { return format == MailFormat::msg || format == MailFormat::oft; }

MailFormat detectMailFormat(ByteView data, std::string_view filename) {
  std::string name = unicode::toLowerFull(filename);
  ByteView head = data.first(std::min<std::size_t>(data.size(), 2048));
  // Once the signature matches, the name only chooses between oft and msg.
  if (startsWith(head, compoundSignature)) return endsWith(name, ".oft") ? MailFormat::oft : MailFormat::msg;
  if (startsWith(head, tnefSignature)) return MailFormat::tnef;
  if (emlxDeclaredLength(head)) return MailFormat::emlx;
  // A damaged count is believed only with the .emlx name; a clean one, tested above, needs no
  // name.
  if (endsWith(name, ".emlx") && emlxCountLineEnd(head)) return MailFormat::emlx;
  // Other names, and empty data, end as eml without the web archive patterns being run.
  if (!endsWith(name, ".mht") && !endsWith(name, ".mhtml")) return MailFormat::eml;
  return looksLikeWebArchive(head) ? MailFormat::mht : MailFormat::eml;
}

std::optional<std::int64_t> emlxDeclaredLength(ByteView head) {
  ByteView window = head.first(std::min<std::size_t>(head.size(), 24));
  auto lineFeed = std::find(window.begin(), window.end(), std::uint8_t{0x0A});
  if (lineFeed == window.end()) return std::nullopt;
  std::size_t lineEnd = static_cast<std::size_t>(lineFeed - window.begin());
  std::string line = unicode::trimWhiteSpaceAndNewlines(validUtf8(head.first(lineEnd)));
  if (line.empty() || !std::all_of(line.begin(), line.end(), [](char c) { return ascii::isDigit(c); }))
    return std::nullopt;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  // A number too large for 64 bits, such as twenty nines, fails here with an error, and a count of
  // 0 is refused.
  if (error != std::errc() || end != line.data() + line.size() || value < 1) return std::nullopt;
  std::size_t restEnd = std::min<std::size_t>(head.size(), 512);
  std::size_t restStart = std::min(lineEnd + 1, restEnd);
  if (!beginsWithHeaderLine(validUtf8(head.subspan(restStart, restEnd - restStart)))) return std::nullopt;
  return value;
}

EmlxMessage emlxMessage(ByteView data) {
  const std::optional<std::size_t> lineEnd = emlxCountLineEnd(data.first(std::min<std::size_t>(data.size(), 2048)));
  // Without a count line the whole file is the message, and no warning is given.
  if (!lineEnd) return {data, std::nullopt};
  const ByteView rest = data.subspan(*lineEnd + 1);
  const std::optional<std::int64_t> declared = emlxDeclaredLength(data.first(std::min<std::size_t>(data.size(), 2048)));
  // With 800 bytes after the count line and the list at 500, a count of 500 is taken. A count of
  // 480 lands in message text, so the search below finds 500 and adds the warning.
  if (declared && static_cast<std::uint64_t>(*declared) <= rest.size() &&
      plistOrEndAt(rest, static_cast<std::size_t>(*declared)))
    return {rest.first(static_cast<std::size_t>(*declared)), std::nullopt};
  const std::string says = "The .emlx file's byte count does not match its message; the message was read ";
  if (const std::optional<std::size_t> plist = propertyListStart(rest))
    return {rest.first(*plist), says + "up to its property list."};
  return {rest, says + "to the end of the file."};
}

}  // namespace letterwise
