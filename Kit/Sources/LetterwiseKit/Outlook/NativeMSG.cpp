#include "LetterwiseKit/Outlook/NativeMSG.hpp"

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "LetterwiseKit/MIME/MessageDate.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Outlook/MAPIPropertyTags.hpp"
#include "LetterwiseKit/Outlook/NativeLZFu.hpp"
#include "LetterwiseKit/Outlook/NativeMSGProperties.hpp"
#include "LetterwiseKit/Outlook/NativeRTF.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::NativeMSG {
namespace {

namespace Id = MAPIPropertyId;
namespace Type = MAPIPropertyType;

constexpr std::u16string_view recipPrefix = u"__recip_version1.0_#";
constexpr std::u16string_view attachPrefix = u"__attach_version1.0_#";
const std::set<int> bodyAndDataStreams{Id::body, Id::html, Id::rtfCompressed, Id::attachData};
// Embedded messages below this depth are not read.
constexpr int maxEmbeddingDepth = 16;
constexpr std::size_t filenameCap = 120;

struct Address {
  std::optional<JSString> name;
  JSString email;
};

struct Attachment {
  JSString filename;
  bool inline_ = false;
  // Without surrounding angle brackets, spaces and tabs; nothing when none is left.
  std::optional<JSString> contentId;
  bool flaggedInline = false;
};

struct Message {
  JSString subject;
  std::optional<Address> from;
  std::optional<Address> sender;
  std::vector<Address> to;
  std::vector<Address> cc;
  std::optional<double> date;
  std::optional<JSString> html;
  std::optional<JSString> text;
  std::vector<Attachment> attachments;
};

bool startsWith(JSStringView text, JSStringView prefix) { return text.substr(0, prefix.size()) == prefix; }

// Children of a storage that are storages named with the prefix, in directory order.
std::vector<int> childStorages(const NativeCFB& cfb, int storage, JSStringView prefix) {
  std::vector<int> found;
  for (int child : cfb.entries()[storage].children) {
    const auto& entry = cfb.entries()[child];
    if (entry.type == NativeCFB::EntryType::storage && startsWith(entry.name, prefix)) found.push_back(child);
  }
  return found;
}

// Text that can stand for an SMTP address: an at sign and no space.
bool isAddressLike(JSStringView value) {
  return !NJS::trim(value).empty() && value.find(u'@') != JSStringView::npos && value.find(u' ') == JSStringView::npos;
}

std::optional<Address> resolveAddress(const Bag& bag, int nameId, int emailId, int typeId,
                                      std::initializer_list<int> candidates) {
  auto name = bag.getNonEmptyString(nameId);
  auto email = bag.getNonEmptyString(emailId);
  auto type = bag.getNonEmptyString(typeId);
  std::optional<JSString> chosen;
  if (email && !startsWith(*email, u"/") && (!type || NJS::toUpperCase(*type) == u"SMTP")) chosen = email;
  for (auto it = candidates.begin(); !chosen && it != candidates.end(); ++it) {
    const Prop* prop = bag.find(*it);
    if (!prop) continue;
    std::optional<JSString> value;
    if (auto text = std::get_if<JSString>(&prop->value)) value = *text;
    if (auto bytes = std::get_if<Bytes>(&prop->value)) value = withoutTerminatingZeros(decodeString8(*bytes, bag.codePage));
    if (value && isAddressLike(*value)) chosen = value;
  }
  if (!chosen) chosen = email;
  if (!chosen) {
    if (!name) return std::nullopt;
    return Address{name, JSString()};
  }
  if (name && *name == *chosen) name.reset();
  return Address{name, *chosen};
}

void readParties(Context& context, const Bag& bag, int storage, const std::string& id, double codePage,
                 Message& message) {
  message.subject = bag.getString(Id::subject).value_or(JSString());
  auto sender = resolveAddress(bag, Id::senderName, Id::senderEmailAddress, Id::senderAddressType,
                               {Id::senderSmtpAddress, Id::smtpAddress});
  auto representing = resolveAddress(bag, Id::sentRepresentingName, Id::sentRepresentingEmailAddress,
                                     Id::sentRepresentingAddressType, {Id::sentRepresentingSmtpAddress, Id::smtpAddress});
  // A party sent for with a name alone is the sender itself when it bears the sender's name,
  // or an address as its name that would otherwise be shown as if it were the address: the
  // sender's address is the one the message came from.
  if (representing && representing->email.empty() && representing->name && sender && !sender->email.empty() &&
      (representing->name == sender->name || isAddressLike(*representing->name))) {
    representing->email = sender->email;
    if (*representing->name == representing->email) representing->name.reset();
  }
  if (representing) {
    message.from = representing;
    if (sender && !sender->email.empty() && sender->email != representing->email) message.sender = sender;
  } else {
    message.from = sender;
  }
  for (int recipient : childStorages(context.cfb, storage, recipPrefix)) {
    Bag recipBag = readPropertyBag(context, recipient, 8, codePage, id);
    auto address = resolveAddress(recipBag, Id::displayName, Id::emailAddress, Id::addressType, {Id::smtpAddress});
    if (!address) continue;
    std::optional<double> kind;
    if (const Prop* prop = recipBag.find(Id::recipientType)) {
      if (auto number = std::get_if<double>(&prop->value)) kind = *number;
      if (auto big = std::get_if<std::int64_t>(&prop->value)) kind = static_cast<double>(*big);
    }
    if (kind == 3.0) continue;  // blind copies are not listed
    (kind == 2.0 ? message.cc : message.to).push_back(std::move(*address));
  }
  auto timeOf = [&](int propId) -> const Time* {
    const Prop* prop = bag.find(propId);
    return prop ? std::get_if<Time>(&prop->value) : nullptr;
  };
  if (const Time* submitted = timeOf(Id::clientSubmitTime); submitted && submitted->milliseconds)
    message.date = submitted->milliseconds;
  else if (const Time* delivered = timeOf(Id::messageDeliveryTime))
    message.date = delivered->milliseconds;
  // Kept to the whole second, as an Internet message's Date field records it, so that a message
  // reads with one date whichever form it was saved in.
  if (message.date) message.date = std::floor(*message.date / 1000) * 1000;
}

void readBodies(Context& context, const Bag& bag, const std::string& id, Message& message) {
  message.text = bag.getNonEmptyString(Id::body);
  if (const Prop* html = bag.find(Id::html)) {
    if (auto bytes = std::get_if<Bytes>(&html->value)) message.html = decodeString8(*bytes, bag.htmlCodePage);
    if (auto text = std::get_if<JSString>(&html->value)) message.html = *text;
  }
  const Prop* rtf = bag.find(Id::rtfCompressed);
  const Bytes* compressed = rtf ? std::get_if<Bytes>(&rtf->value) : nullptr;
  if (!compressed || compressed->empty()) return;
  const bool haveText = message.text && !message.text->empty();
  const bool haveHtml = message.html && !message.html->empty();
  Bytes decompressed;
  try {
    // A body that cannot be shown is not decompressed: the header alone is checked when both
    // bodies are there, and only the start when just an HTML body could be added.
    if (haveText && haveHtml) {
      NativeLZFu::decompress(*compressed, 0);
      return;
    }
    if (haveText && !NativeRTF::encapsulatesHtml(NativeLZFu::decompress(*compressed, NativeRTF::modeBytes))) return;
    decompressed = NativeLZFu::decompress(*compressed);
    if (NativeLZFu::stoppedAtCeiling(*compressed, decompressed.size()))
      context.warnings.add(id, NativeLZFu::ceilingWarning);
  } catch (const std::exception& error) {
    context.warnings.add(id, "compressed RTF body could not be decoded: " + errMsg(error));
    return;
  }
  NativeRTF::Result result = NativeRTF::deencapsulate(decompressed);
  if (result.warning) context.warnings.add(id, *result.warning);
  if ((!message.html || message.html->empty()) && result.html && !result.html->empty()) message.html = result.html;
  if ((!message.text || message.text->empty()) && !result.text.empty()) message.text = result.text;
}

char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool strippedFromContentId(char16_t c) { return c == u'<' || c == u'>' || c == u' ' || c == u'\t'; }

std::optional<JSString> cleanContentId(const std::optional<JSString>& raw) {
  if (!raw) return std::nullopt;
  std::size_t start = 0, end = raw->size();
  while (start < end && strippedFromContentId((*raw)[start])) ++start;
  while (end > start && strippedFromContentId((*raw)[end - 1])) --end;
  if (start == end) return std::nullopt;
  return raw->substr(start, end - start);
}

int hexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// A content id as references are compared: ASCII letters folded and ASCII percent escapes undone.
JSString contentIdKey(JSStringView id) {
  JSString key;
  key.reserve(id.size());
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (id[i] == u'%' && i + 2 < id.size() && hexValue(id[i + 1]) >= 0 && hexValue(id[i + 2]) >= 0) {
      const int value = hexValue(id[i + 1]) * 16 + hexValue(id[i + 2]);
      if (value < 0x80) {
        key.push_back(asciiLower(static_cast<char16_t>(value)));
        i += 2;
        continue;
      }
    }
    key.push_back(asciiLower(id[i]));
  }
  return key;
}

bool endsReference(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'"' || c == u'\'' ||
         c == u'(' || c == u')' || c == u'>';
}

// Every content id that a "cid:" reference in the HTML names, as keys; one pass over the body.
std::set<JSString> referencedContentIds(const std::optional<JSString>& html) {
  std::set<JSString> keys;
  if (!html) return keys;
  const JSString& text = *html;
  std::size_t i = 0;
  while (i + 4 <= text.size()) {
    if (asciiLower(text[i]) != u'c' || asciiLower(text[i + 1]) != u'i' || asciiLower(text[i + 2]) != u'd' ||
        text[i + 3] != u':') {
      ++i;
      continue;
    }
    std::size_t end = i + 4;
    while (end < text.size() && !endsReference(text[end])) ++end;
    if (auto id = cleanContentId(JSString(text.substr(i + 4, end - i - 4)))) keys.insert(contentIdKey(*id));
    i = end;
  }
  return keys;
}

JSString sanitizeFilename(JSStringView name) {
  JSString out(name);
  for (char16_t& unit : out)
    if (unit < 0x20 || JSStringView(u"\"*/:<>?\\|").find(unit) != JSStringView::npos) unit = u'_';
  out = NJS::trim(out);
  if (out.size() > filenameCap) out.resize(filenameCap);
  return out;
}

std::optional<Attachment> buildAttachment(Context& context, int storage, double codePage, const std::string& parentId);

// The storage of an attachment's embedded message: its first child storage named as the
// attachment data property.
std::optional<int> embeddedStorage(const NativeCFB& cfb, int storage) {
  for (int child : cfb.entries()[storage].children) {
    const auto& entry = cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::storage) continue;
    auto tag = parseSubstgName(entry.name);
    if (tag && tag->id == Id::attachData) return child;
  }
  return std::nullopt;
}

bool holdsAttachmentData(const NativeCFB& cfb, int storage) {
  for (int child : cfb.entries()[storage].children) {
    auto tag = parseSubstgName(cfb.entries()[child].name);
    if (tag && tag->id == Id::attachData) return true;
  }
  return false;
}

std::optional<Attachment> buildEmbedded(Context& context, int storage, double codePage, const std::string& parentId,
                                        const std::string& attachmentId, const std::optional<JSString>& name) {
  const std::optional<int> messageStorage = embeddedStorage(context.cfb, storage);
  if (!messageStorage) {
    context.warnings.add(parentId, "attachment claims an embedded message but has no storage for it");
    return std::nullopt;
  }
  if (context.depth >= maxEmbeddingDepth) {
    context.warnings.add(parentId, "embedded messages nested deeper than " + std::to_string(maxEmbeddingDepth) +
                                       "; not recursing");
    return std::nullopt;
  }
  ++context.depth;
  const std::string id = attachmentId + "-msg";
  Bag bag = readPropertyBag(context, *messageStorage, 24, codePage, id);
  Message embedded;
  readParties(context, bag, *messageStorage, id, bag.codePage, embedded);
  readBodies(context, bag, id, embedded);
  for (int child : childStorages(context.cfb, *messageStorage, attachPrefix))
    buildAttachment(context, child, bag.codePage, id);
  --context.depth;
  if (name) return Attachment{*name, false, std::nullopt, false};
  JSString stem = sanitizeFilename(embedded.subject);
  return Attachment{(stem.empty() ? JSString(u"message") : stem) + u".msg", false, std::nullopt, false};
}

std::optional<Attachment> buildAttachment(Context& context, int storage, double codePage, const std::string& parentId) {
  Bag bag = readPropertyBag(context, storage, 8, codePage, parentId);
  const int number = context.nextAttachSeq++;
  const std::string id = parentId + "-att" + std::to_string(number);
  const auto method = bag.getInt(Id::attachMethod);
  const auto contentId = bag.getNonEmptyString(Id::attachContentId);
  const std::int32_t flags = NJS::toInt32(bag.getInt(Id::attachFlags).value_or(0));
  auto name = bag.getNonEmptyString(Id::attachLongFilename);
  if (!name) name = bag.getNonEmptyString(Id::attachFilename);
  if (!name) name = bag.getNonEmptyString(Id::displayName);
  const std::optional<JSString> cleanId = cleanContentId(contentId);
  const bool flaggedInline = (flags & 4) != 0;

  // A message storage makes an embedded message whatever the attachment method says: the
  // method is one number in a property list that may be damaged, the storage is the message.
  if (method == 5.0 || embeddedStorage(context.cfb, storage)) {
    auto attachment = buildEmbedded(context, storage, codePage, parentId, id, name);
    if (attachment) {
      attachment->contentId = cleanId;
      attachment->flaggedInline = flaggedInline;
    }
    return attachment;
  }
  const Prop* data = bag.find(Id::attachData);
  if (!data || !std::holds_alternative<Bytes>(data->value)) {
    const std::string shown = name ? utf16ToUtf8(*name) : "attachment-" + std::to_string(number);
    context.warnings.add(parentId, "attachment \"" + shown + "\" has no data; skipped");
    return std::nullopt;
  }
  return Attachment{name ? *name : utf8ToUtf16("attachment-" + std::to_string(number)), false, cleanId, flaggedInline};
}

std::optional<MailAddress> toMailAddress(const std::optional<Address>& address) {
  if (!address) return std::nullopt;
  MailAddress out;
  if (address->name) out.name = utf16ToUtf8(*address->name);
  out.email = utf16ToUtf8(address->email);
  return out;
}

ParsedMessage assemble(const Message& message, std::vector<std::string> warnings) {
  ParsedMessage parsed;
  parsed.subject = utf16ToUtf8(message.subject);
  parsed.from = toMailAddress(message.from);
  parsed.sender = toMailAddress(message.sender);
  for (const Address& address : message.to) parsed.to.push_back(*toMailAddress(address));
  for (const Address& address : message.cc) parsed.cc.push_back(*toMailAddress(address));
  if (message.date && MessageDate::isShowable(*message.date)) parsed.date = Date::fromMilliseconds(*message.date);
  if (message.html) parsed.html = utf16ToUtf8(*message.html);
  if (message.text) parsed.text = utf16ToUtf8(*message.text);
  // Outlook gives ordinary attachments, embedded messages among them, content ids too: an
  // attachment with one is part of the body only when the body shows it.
  const std::set<JSString> referenced = referencedContentIds(message.html);
  for (const Attachment& attachment : message.attachments) {
    const bool isInline = attachment.inline_ || (attachment.contentId
                                                     ? referenced.count(contentIdKey(*attachment.contentId)) > 0
                                                     : attachment.flaggedInline);
    if (!isInline) parsed.attachmentNames.push_back(utf16ToUtf8(attachment.filename));
  }
  parsed.warnings = std::move(warnings);
  return parsed;
}

// At most `limit` bytes of the plain body, or else of the HTML body.
void readBodyPrefix(Context& context, const Bag& bag, std::int64_t limit, Message& message) {
  std::optional<std::pair<int, PropTag>> plain, html;
  for (int child : context.cfb.entries()[0].children) {
    const auto& entry = context.cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::stream) continue;
    auto tag = parseSubstgName(entry.name);
    if (!tag || tag->index) continue;
    if (tag->id == Id::body) plain = {child, *tag};
    if (tag->id == Id::html) html = {child, *tag};
  }
  auto read = [&](const std::optional<std::pair<int, PropTag>>& stream) -> std::optional<JSString> {
    if (!stream) return std::nullopt;
    Bytes bytes;
    try {
      bytes = context.cfb.readStream(stream->first, limit);
    } catch (const std::exception&) {
      return std::nullopt;
    }
    context.streamBytesRead += static_cast<std::int64_t>(bytes.size());
    const int type = stream->second.type;
    JSString text;
    if (type == Type::string8)
      text = withoutTerminatingZeros(decodeString8(bytes, bag.codePage));
    else if (type == Type::binary)
      text = decodeString8(bytes, stream->second.id == Id::html ? bag.htmlCodePage : bag.codePage);
    else if (type == Type::unicodeString)
      text = withoutTerminatingZeros(decodeUtf16le(bytes));
    if (text.empty()) return std::nullopt;
    return text;
  };
  if ((message.text = read(plain))) return;
  message.html = read(html);
}

// The map of named properties: a GUID stream, an entry stream of 8-byte entries and a
// string stream. Nothing here reads the names, but a map that points past its streams is
// damage a reader of them would trip on, so it is said; only the message's own map counts.
void checkNamedPropertyMap(Context& context, const std::string& id) {
  std::optional<int> storage;
  for (int child : context.cfb.entries()[0].children) {
    const auto& entry = context.cfb.entries()[child];
    if (entry.type == NativeCFB::EntryType::storage && entry.name == u"__nameid_version1.0") {
      storage = child;
      break;
    }
  }
  if (!storage) return;
  std::optional<int> guids, entries, strings;
  for (int child : context.cfb.entries()[*storage].children) {
    const auto& entry = context.cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::stream) continue;
    const JSString name = NJS::toLowerCase(entry.name);
    if (name == u"__substg1.0_00020102") guids = child;
    if (name == u"__substg1.0_00030102") entries = child;
    if (name == u"__substg1.0_00040102") strings = child;
  }
  if (!guids || !entries || !strings) return;
  Bytes guidTable, entryTable, stringTable;
  try {
    guidTable = context.cfb.readStream(*guids);
    entryTable = context.cfb.readStream(*entries);
    stringTable = context.cfb.readStream(*strings);
  } catch (const std::exception&) {
    return;
  }
  auto damage = [&](std::string_view why) {
    context.warnings.add(id, "the named-property map is damaged (" + std::string(why) + "); its names were not read");
  };
  if (entryTable.size() % 8 != 0) return damage("its entry stream ends inside an entry");
  const ByteReader entryReader(entryTable);
  const ByteReader stringReader(stringTable);
  // Names shared by several entries count once; together they may not hold more text than
  // the string stream, so that overlapping names cannot multiply the work.
  std::set<std::uint32_t> seen;
  std::uint64_t nameBytes = 0;
  for (std::size_t at = 0; at < entryTable.size(); at += 8) {
    const std::uint32_t key = *entryReader.u32le(at);
    const std::uint16_t low = *entryReader.u16le(at + 4);
    if (low & 1) {
      if (!seen.insert(key).second) continue;
      const std::optional<std::uint32_t> length = stringReader.u32le(key);
      if (!length || static_cast<std::uint64_t>(key) + 4 + *length > stringTable.size())
        return damage("a name lies past the end of its string stream");
      nameBytes += *length;
      if (nameBytes > stringTable.size()) return damage("its names overlap");
    } else {
      const std::uint32_t guidIndex = (low >> 1) & 0x7FFF;
      if (guidIndex >= 3 && 16 * static_cast<std::uint64_t>(guidIndex - 3) + 16 > guidTable.size())
        return damage("a GUID lies past the end of its stream");
    }
  }
}

// The reader's own warnings, with what it repaired while reading streams and, first, whether
// the file ended before its structure did.
std::vector<std::string> finishedWarnings(Context& context) {
  std::vector<std::string> warnings;
  if (context.cfb.readPastEnd()) warnings.emplace_back(ReadableMessage::shortFileWarning);
  warnings.insert(warnings.end(), context.warnings.list().begin(), context.warnings.list().end());
  for (const std::string& warning : context.cfb.lateWarnings())
    if (warnings.size() < warningCap) warnings.push_back(warning);
  return warnings;
}

// A compound file holds an Outlook message only when its top level has the message's
// property list or a property of its own; any other compound file (a document, a
// spreadsheet) is refused, and so is one whose directory ends with the file before them.
void requireMessage(const NativeCFB& cfb) {
  for (int child : cfb.entries()[0].children) {
    const auto& entry = cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::stream) continue;
    if (entry.name == u"__properties_version1.0" || parseSubstgName(entry.name)) return;
  }
  throw MailParseError(std::string(cfb.readPastEnd() ? ReadableMessage::cutShortSentence : notAMessage));
}

}  // namespace

std::string damagedSentence(const std::exception& error) {
  const std::string_view sentence = error.what();
  if (sentence == notAMessage || sentence == ReadableMessage::cutShortSentence) return std::string(sentence);
  return std::string(damagedStart) + std::string(sentence);
}

Counted parseCounting(ByteView file) {
  Context context(file);
  requireMessage(context.cfb);
  context.warnings.addAll(context.cfb.warnings());
  const std::string id = "msg-0";
  checkNamedPropertyMap(context, id);
  Bag bag = readPropertyBag(context, 0, 32, std::nullopt, id);
  Message message;
  readParties(context, bag, 0, id, bag.codePage, message);
  readBodies(context, bag, id, message);
  for (int child : childStorages(context.cfb, 0, attachPrefix))
    if (auto attachment = buildAttachment(context, child, bag.codePage, id))
      message.attachments.push_back(std::move(*attachment));
  return Counted{assemble(message, finishedWarnings(context)), context.streamBytesRead};
}

Counted summarizeCounting(ByteView file, std::int64_t bodyPrefix) {
  Context context(file);
  requireMessage(context.cfb);
  const std::string id = "msg-0";
  Bag bag = readPropertyBag(context, 0, 32, std::nullopt, id, bodyAndDataStreams);
  Message message;
  if (bodyPrefix > 0) readBodyPrefix(context, bag, bodyPrefix, message);
  readParties(context, bag, 0, id, bag.codePage, message);
  bool anyContentId = false;
  for (int child : childStorages(context.cfb, 0, attachPrefix)) {
    Bag attachment = readPropertyBag(context, child, 8, bag.codePage, id, bodyAndDataStreams);
    // As the whole read lists it: with its data or its embedded message, whose bytes a row
    // does not read.
    if (!holdsAttachmentData(context.cfb, child)) continue;
    const std::int32_t flags = NJS::toInt32(attachment.getInt(Id::attachFlags).value_or(0));
    auto name = attachment.getNonEmptyString(Id::attachLongFilename);
    if (!name) name = attachment.getNonEmptyString(Id::attachFilename);
    if (!name) name = attachment.getNonEmptyString(Id::displayName);
    std::optional<JSString> contentId = cleanContentId(attachment.getNonEmptyString(Id::attachContentId));
    anyContentId = anyContentId || contentId.has_value();
    message.attachments.push_back(
        Attachment{name ? *name : utf8ToUtf16("attachment-" + std::to_string(message.attachments.size())), false,
                   std::move(contentId), (flags & 4) != 0});
  }
  // Whether an attachment with a content id is part of the body depends on the whole HTML,
  // not on the prefix a row shows, so a row reads it as the whole read does, but only when
  // some attachment has a content id; what the bodies' reading says is the whole read's to say.
  if (anyContentId) {
    Bag bodies = readPropertyBag(context, 0, 32, std::nullopt, id, {Id::body, Id::attachData});
    Message full;
    Warnings rowWarnings = std::move(context.warnings);
    context.warnings = Warnings(warningCap);
    readBodies(context, bodies, id, full);
    context.warnings = std::move(rowWarnings);
    const std::set<JSString> referenced = referencedContentIds(full.html);
    for (Attachment& attachment : message.attachments) {
      if (!attachment.contentId) continue;
      attachment.inline_ = referenced.count(contentIdKey(*attachment.contentId)) > 0;
      attachment.contentId.reset();
      attachment.flaggedInline = false;
    }
  }
  return Counted{assemble(message, finishedWarnings(context)), context.streamBytesRead};
}

}  // namespace letterwise::NativeMSG
