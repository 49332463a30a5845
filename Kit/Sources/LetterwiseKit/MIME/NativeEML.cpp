/*
 * Turns raw message bytes into a ParsedMessage for the rest of the program. Each parse function
 * hands parseWith a callable that runs one of the reader's input modes, so the conversion
 * afterwards is the same for all. parseWith then walks the attachments, copies the header fields
 * and bodies over in UTF-8, and gathers the warnings. The parser has to outlive the read, because
 * its warnings are collected last. The counts of words left out live outside the parser and are
 * taken around the read.
 */
#include "LetterwiseKit/MIME/NativeEML.hpp"

#include <memory>
#include <set>
#include <string>

#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::NativeEML {
namespace {

// A group carries no address, so it yields nothing here. An empty name leaves the result's name
// unset.
std::optional<MailAddress> addressOf(const NativeAddressEntry& entry) {
  if (!entry.address || entry.address->empty()) return std::nullopt;
  MailAddress address;
  address.email = utf16ToUtf8(*entry.address);
  if (!entry.name.empty()) address.name = utf16ToUtf8(entry.name);
  return address;
}

// Groups are left out together with their members.
std::vector<MailAddress> addressesOf(const std::optional<std::vector<NativeAddressEntry>>& entries) {
  std::vector<MailAddress> addresses;
  if (!entries) return addresses;
  for (const NativeAddressEntry& entry : *entries)
    if (std::optional<MailAddress> address = addressOf(entry)) addresses.push_back(std::move(*address));
  return addresses;
}

// Strips any mix of brackets, spaces and tabs from both ends and leaves the inside alone: "
// <logo@x>" gives "logo@x". For "<>" the first loop moves start to 2, the second stops at once,
// and the result is empty.
JSString trimContentId(const JSString& id) {
  auto strip = [](char16_t u) { return u == u'<' || u == u'>' || u == u' ' || u == u'\t'; };
  std::size_t start = 0, end = id.size();
  while (start < end && strip(id[start])) ++start;
  while (end > start && strip(id[end - 1])) --end;
  return id.substr(start, end - start);
}

// The MIME reader's result as a ParsedMessage, `read` running the reader.
template <typename Read>
ParsedMessage parseWith(const TimeZone& zone, const Read& read) {
  // The result is dropped on purpose: counts gathered before this read must not be reported for
  // this message.
  NativeMIMEHeaders::takeWordsLeftOut();
  NativeMIMEParser parser(0, zone);
  NativeMIMEMessage message = read(parser);
  // Being a set, it reports equal counts once, and its ascending order is why the loop below runs
  // backwards.
  const std::set<std::size_t> wordsLeftOut = NativeMIMEHeaders::takeWordsLeftOut();

  ParsedMessage parsed;
  // Holds the uuencode warnings too, kept apart so that attachment warnings end the list.
  std::vector<std::string> tnefWarnings;
  for (std::size_t i = 0; i < message.attachments.size(); ++i) {
    NativeMIMEAttachment& attachment = message.attachments[i];
    // The number is the position among all attachments, named ones included: a nameless third part
    // becomes "attachment-3".
    JSString name = attachment.filename && !attachment.filename->empty() ? *attachment.filename
                                                                         : u"attachment-" + utf8ToUtf16(std::to_string(i + 1));
    bool isInline = attachment.related || attachment.disposition == JSString(u"inline");
    JSString type = attachment.mimeType.empty() ? JSString(u"application/octet-stream") : attachment.mimeType;
    std::string nameText = utf16ToUtf8(name);
    if (attachment.uuDamaged) {
      // This compares against the reader's exact wording; if that text changes, the general
      // "damaged" sentence is used instead.
      tnefWarnings.push_back(*attachment.uuDamaged == "it has no begin line"
                                 ? nameText +
                                       ": the uuencoded content has no begin line; it is kept as the file holds it."
                                 : nameText + ": the uuencoded content is damaged (" + *attachment.uuDamaged +
                                       "); what could be read is kept.");
    }
    if (isTnef(type, name)) {
      tnefWarnings.push_back(nameText +
                             ": TNEF attachment was not expanded (the native parser has no TNEF reader); it is still available as a download.");
    }
    if (!isInline) parsed.attachmentNames.push_back(nameText);
    // Independent of isInline: a part with a Content-ID that is not inline is both named above and
    // kept here.
    if (attachment.contentId && attachment.content) {
      MessageEvidence::Attachment part;
      part.filename = nameText;
      part.declaredType = utf16ToUtf8(type);
      // The size must be read before the content is moved out below.
      part.size = static_cast<std::int64_t>(attachment.content->size());
      part.inline_ = isInline;
      part.contentId = utf16ToUtf8(trimContentId(*attachment.contentId));
      part.content = std::move(*attachment.content);
      parsed.inlineParts.push_back(std::move(part));
    }
  }

  parsed.subject = message.subject && !message.subject->empty() ? utf16ToUtf8(*message.subject) : "(no subject)";
  if (message.from) parsed.from = addressOf(*message.from);
  if (message.sender) parsed.sender = addressOf(*message.sender);
  parsed.to = addressesOf(message.to);
  parsed.cc = addressesOf(message.cc);
  // dateMs is set only when the Date field could be read.
  if (message.dateMs) parsed.date = Date::fromMilliseconds(*message.dateMs);
  if (message.html) parsed.html = std::move(*message.html);
  if (message.text) parsed.text = std::move(*message.text);
  parsed.warnings = parser.repeatedFieldWarnings();
  parsed.warnings.insert(parsed.warnings.end(), parser.warnings().begin(), parser.warnings().end());
  // The largest first, as the script engine lists them.
  for (auto count = wordsLeftOut.rbegin(); count != wordsLeftOut.rend(); ++count)
    parsed.warnings.push_back(NativeMIMEHeaders::wordsLeftOutWarning(*count));
  parsed.warnings.insert(parsed.warnings.end(), tnefWarnings.begin(), tnefWarnings.end());
  return parsed;
}

}  // namespace

ParsedMessage parse(ByteView message) { return parse(message, TimeZone::current()); }

ParsedMessage parse(ByteView message, const TimeZone& zone) {
  return parseWith(zone, [&](NativeMIMEParser& parser) { return parser.parse(message); });
}

ParsedMessage parseReleasing(std::span<std::uint8_t> message) {
  return parseWith(TimeZone::current(), [&](NativeMIMEParser& parser) { return parser.parseReleasing(message); });
}

ParsedMessage parseReading(const NativeMIMEParser::ReadSome& readSome, std::size_t step) {
  return parseWith(TimeZone::current(), [&](NativeMIMEParser& parser) { return parser.parseReading(readSome, step); });
}

bool isTnef(JSStringView mimeType, JSStringView filename) {
  JSString type = NJS::toLowerCase(mimeType);
  // Without a semicolon, find gives npos and the whole type is kept. `base` is a view into `type`,
  // which must stay alive and unchanged.
  JSStringView base = NJS::trim(JSStringView(type).substr(0, type.find(u';')));
  if (base == u"application/ms-tnef" || base == u"application/vnd.ms-tnef") return true;
  return NJS::toLowerCase(filename) == u"winmail.dat";
}

}  // namespace letterwise::NativeEML
