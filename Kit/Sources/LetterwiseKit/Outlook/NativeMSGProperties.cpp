/*
 * Turns one storage of a compound file into a Bag of typed values keyed by property id, from which
 * the getters then read text and numbers. readPropertyBag first gathers the raw variable-length
 * streams, then the fixed-length records of the property list. The code page for 8-bit text comes
 * from those records, so streams are decoded only after both passes. Values meet in insert, which
 * settles two values of one id. The Context passed in carries the open compound file, the warnings
 * and the count of stream bytes read, and a stream that cannot be read adds a warning there
 * instead of ending the work.
 */
#include "LetterwiseKit/Outlook/NativeMSGProperties.hpp"

#include <bit>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Outlook/MAPIPropertyTags.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::NativeMSG {
namespace {

namespace Id = MAPIPropertyId;
namespace Type = MAPIPropertyType;

constexpr std::u16string_view substgPrefix = u"__substg1.0_";
constexpr std::u16string_view propertiesStream = u"__properties_version1.0";
// Milliseconds from 1601-01-01, where FILETIME starts counting, to 1970-01-01: 134774 days of
// 86400000 ms.
constexpr std::int64_t filetimeEpochOffsetMs = 11644473600000;

// These types fit in the 8-byte value field of a property list record. Records of other types are
// passed over there, as the list does not hold their value.
bool isFixedType(int type) {
  switch (type) {
    case Type::integer16: case Type::integer32: case Type::floating32: case Type::floating64:
    case Type::currency: case Type::floatingTime: case Type::errorCode: case Type::boolean:
    case Type::integer64: case Type::time:
      return true;
    default:
      return false;
  }
}

// Expects four or eight digits, as its caller passes: more than eight would push the leading ones
// out of the 32 bits, and an empty run would give 0. "001F" gives 31.
std::optional<std::uint32_t> hexRun(JSStringView digits) {
  std::uint32_t value = 0;
  for (char16_t u : digits) {
    int d = ascii::hexValue(u);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

// The first three groups are stored low byte first and so are written in reverse; the last two
// keep their order. Bytes 00 to 0F give {03020100-0504-0706-0809-0A0B0C0D0E0F}. Needs at least 16
// bytes, which the caller checks.
std::string guidText(ByteView b) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "{";
  auto put = [&](std::initializer_list<int> order) {
    for (int i : order) {
      out += digits[b[i] >> 4];
      out += digits[b[i] & 0xF];
    }
  };
  put({3, 2, 1, 0});
  out += '-';
  put({5, 4});
  out += '-';
  put({7, 6});
  out += '-';
  put({8, 9});
  out += '-';
  put({10, 11, 12, 13, 14, 15});
  return out + "}";
}

// What the tags the readers use hold, so that a value stored under another type (a name kept
// as a time) is not read as if it were theirs.
enum class TagKind { text, time };

// An id not listed here, such as Id::html, has no expected kind, so fitsItsTag accepts it under
// any type.
std::optional<TagKind> kindOfTag(int id) {
  switch (id) {
    case Id::subject:
    case Id::senderName:
    case Id::senderEmailAddress:
    case Id::senderAddressType:
    case Id::senderSmtpAddress:
    case Id::sentRepresentingName:
    case Id::sentRepresentingEmailAddress:
    case Id::sentRepresentingAddressType:
    case Id::sentRepresentingSmtpAddress:
    case Id::displayName:
    case Id::emailAddress:
    case Id::addressType:
    case Id::smtpAddress:
    case Id::body:
    case Id::attachFilename:
    case Id::attachLongFilename:
    case Id::attachContentId:
    case Id::attachMimeTag:
    case Id::transportMessageHeaders:
    case Id::internetMessageId:
      return TagKind::text;
    case Id::clientSubmitTime:
    case Id::messageDeliveryTime:
      return TagKind::time;
    default:
      return std::nullopt;
  }
}

std::string hex4(int value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
  return out;
}

// Whether a value of this type may stand for its tag; one that may not is said and left out,
// and takes no other value's place. A list of values is left to the readers of lists.
bool fitsItsTag(int id, int type) {
  if (type & Type::multiValued) return true;
  const std::optional<TagKind> kind = kindOfTag(id);
  if (!kind) return true;
  return *kind == TagKind::text ? type == Type::string8 || type == Type::unicodeString : type == Type::time;
}

// Called only after fitsItsTag has refused the value, so the id has a kind, and one that is not
// text must be time.
void sayMistyped(Context& context, const std::string& partId, int id, int type) {
  context.warnings.add(partId, "property " + hex4(id) + " is stored as type " + hex4(type) + ", not as the " +
                                   (kindOfTag(id) == TagKind::text ? "text" : "time") + " its tag calls for; ignored");
}

// A stream held undecoded until the code page is known.
struct Kept {
  PropTag tag;
  Bytes bytes;
};

// The later value of an id wins, except that 8-bit text gives way to Unicode text already in the
// bag. The order in which readPropertyBag inserts therefore decides the result.
void insert(Bag& bag, Prop prop) {
  auto it = bag.props.find(prop.id);
  if (it != bag.props.end()) {
    if (prop.type == Type::string8 && it->second.type == Type::unicodeString) return;
    it->second = std::move(prop);
    return;
  }
  bag.props.emplace(prop.id, std::move(prop));
}

}  // namespace

// After the prefix come four hex digits of id and four of type, then optionally a dash and eight
// digits of index. "__substg1.0_0037001F-00000002" gives id 0x0037, type 0x001F and index 2.
std::optional<PropTag> parseSubstgName(JSStringView name) {
  if (name.substr(0, substgPrefix.size()) != substgPrefix) return std::nullopt;
  JSStringView rest = name.substr(substgPrefix.size());
  // Besides refusing other names, this length check keeps the fixed offsets used below within the
  // string.
  if (rest.size() != 8 && rest.size() != 17) return std::nullopt;
  auto id = hexRun(rest.substr(0, 4));
  auto type = hexRun(rest.substr(4, 4));
  if (!id || !type) return std::nullopt;
  PropTag tag{static_cast<int>(*id), static_cast<int>(*type), std::nullopt};
  if (rest.size() == 17) {
    if (rest[8] != u'-') return std::nullopt;
    auto index = hexRun(rest.substr(9));
    if (!index) return std::nullopt;
    tag.index = *index;
  }
  return tag;
}

JSString decodeString8(ByteView bytes, double codePage) {
  return NativeTextDecoder::decode(bytes, NativeCodepage::encoding(codePage));
}

// Joins byte pairs, low byte first; an odd last byte is dropped. 41 00 42 gives "A". Surrogates
// are copied unpaired or not.
JSString decodeUtf16le(ByteView bytes) {
  JSString out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

// Zeros inside the text stay; only those at the end go.
JSString withoutTerminatingZeros(JSString text) {
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// Where the reader yields no number, zero stands in for it, so a short value does not fail. The
// code page matters only for 8-bit text.
Value decodeScalar(ByteView bytes, int type, double codePage) {
  const ByteReader reader(bytes);
  switch (type & ~Type::multiValued) {
    case Type::integer16:
      // The step through the signed type keeps negative values: FFFF becomes -1, not 65535.
      if (auto raw = reader.u16le(0)) return static_cast<double>(static_cast<std::int16_t>(*raw));
      return 0.0;
    case Type::integer32:
    case Type::errorCode:
      if (auto raw = reader.u32le(0)) return static_cast<double>(static_cast<std::int32_t>(*raw));
      return 0.0;
    case Type::floating32:
      if (auto raw = reader.u32le(0)) return static_cast<double>(std::bit_cast<float>(*raw));
      return 0.0;
    case Type::floating64:
    case Type::floatingTime:
      if (auto raw = reader.u64le(0)) return std::bit_cast<double>(*raw);
      return 0.0;
    case Type::currency:
    case Type::integer64:
      // Kept as a 64-bit integer because a double is exact only up to 2^53. Currency stays in its
      // raw stored units.
      if (auto raw = reader.u64le(0)) return static_cast<std::int64_t>(*raw);
      return std::int64_t{0};
    case Type::boolean:
      return !bytes.empty() && bytes[0] != 0;
    case Type::string8:
      return withoutTerminatingZeros(decodeString8(bytes, codePage));
    case Type::unicodeString:
      return withoutTerminatingZeros(decodeUtf16le(bytes));
    case Type::time: {
      const std::uint64_t filetime = reader.u64le(0).value_or(0);
      // Zero means no time was set; converting it would give a date in 1601.
      if (filetime == 0) return Time{};
      // FILETIME counts units of 100 ns, so 10000 make a millisecond. 116444736000000000 becomes
      // 11644473600000 ms, and less the offset 0, the start of 1970.
      return Time{static_cast<double>(static_cast<std::int64_t>(filetime / 10000) - filetimeEpochOffsetMs)};
    }
    case Type::guid:
      return bytes.size() < 16 ? JSString() : utf8ToUtf16(guidText(bytes));
    default:
      return Bytes(bytes.begin(), bytes.end());
  }
}

std::string errMsg(const std::exception& error) {
  if (auto parse = dynamic_cast<const MailParseError*>(&error)) return parse->description;
  return error.what();
}

const Prop* Bag::find(int id) const {
  auto it = props.find(id);
  return it == props.end() ? nullptr : &it->second;
}

// Bytes are read as 8-bit text in codePage, not htmlCodePage. Numbers, times and lists give
// nothing.
std::optional<JSString> Bag::getString(int id) const {
  const Prop* prop = find(id);
  if (!prop) return std::nullopt;
  if (auto text = std::get_if<JSString>(&prop->value)) return *text;
  if (auto bytes = std::get_if<Bytes>(&prop->value)) return withoutTerminatingZeros(decodeString8(*bytes, codePage));
  return std::nullopt;
}

// Trimming serves only the test for blank text; the text returned keeps its outer spaces.
std::optional<JSString> Bag::getNonEmptyString(int id) const {
  auto text = getString(id);
  if (!text || NJS::trim(JSStringView(*text)).empty()) return std::nullopt;
  return text;
}

// Flags become 1 or 0, and 64-bit values beyond 2^53 may be rounded.
std::optional<double> Bag::getInt(int id) const {
  const Prop* prop = find(id);
  if (!prop) return std::nullopt;
  if (auto number = std::get_if<double>(&prop->value)) return *number;
  if (auto big = std::get_if<std::int64_t>(&prop->value)) return static_cast<double>(*big);
  if (auto flag = std::get_if<bool>(&prop->value)) return *flag ? 1.0 : 0.0;
  return std::nullopt;
}

// headerSize is the number of bytes before the first record of the property list. A nonzero
// inheritedCodePage overrides what this storage says about itself. Ids in skip hold back only the
// streams; fixed records with those ids are still taken.
Bag readPropertyBag(Context& context, int storage, std::size_t headerSize, std::optional<double> inheritedCodePage,
                    const std::string& partId, const std::set<int>& skip) {
  NativeCFB& cfb = context.cfb;
  const std::vector<int> children = cfb.entries()[storage].children;

  // Variable-length values, one stream each; a later stream of an id replaces the earlier
  // one but keeps its place.
  std::vector<Kept> kept;
  std::map<int, std::size_t> keptAt;
  std::vector<PropTag> multi;
  std::vector<PropTag> mistyped;
  std::set<int> multiIds;
  // An indexed list has a stream for each element, so indexes 0, 1 and 2 of one id leave a single
  // marker.
  auto noteMulti = [&](const PropTag& tag) {
    if (multiIds.insert(tag.id).second) multi.push_back(tag);
  };
  for (int child : children) {
    const NativeCFB::Entry& entry = cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::stream) continue;
    auto tag = parseSubstgName(entry.name);
    // Tested before the read, so a skipped stream costs no reading and is not counted.
    if (!tag || skip.count(tag->id)) continue;
    Bytes bytes;
    try {
      bytes = cfb.readStream(child);
    } catch (const std::exception& error) {
      context.warnings.add(partId, "could not read property stream \"" + utf16ToUtf8(entry.name) + "\": " + errMsg(error));
      continue;
    }
    context.streamBytesRead += static_cast<std::int64_t>(bytes.size());
    const int base = tag->type & ~Type::multiValued;
    const bool multiValued = tag->type & Type::multiValued;
    if (tag->index || (multiValued && (base == Type::string8 || base == Type::unicodeString || base == Type::binary))) {
      noteMulti(*tag);
      continue;
    }
    // Set aside before it reaches kept, so that a mistyped stream cannot displace a usable one of
    // the same id.
    if (!fitsItsTag(tag->id, tag->type)) {
      mistyped.push_back(*tag);
      continue;
    }
    auto at = keptAt.find(tag->id);
    if (at != keptAt.end()) {
      kept[at->second] = Kept{*tag, std::move(bytes)};
    } else {
      keptAt.emplace(tag->id, kept.size());
      kept.push_back(Kept{*tag, std::move(bytes)});
    }
  }

  // Fixed-length values from the property list.
  std::vector<Prop> fixed;
  for (int child : children) {
    const NativeCFB::Entry& entry = cfb.entries()[child];
    if (entry.type != NativeCFB::EntryType::stream || entry.name != propertiesStream) continue;
    Bytes list;
    try {
      list = cfb.readStream(child);
    } catch (const std::exception& error) {
      context.warnings.add(partId, "could not read __properties_version1.0: " + errMsg(error));
      break;
    }
    // Records are 16 bytes and a partial one at the end is ignored. With a 32-byte header and 70
    // bytes in all, records at 32 and 48 are read, and the one at 64 would end at 80.
    for (std::size_t at = headerSize; at + 16 <= list.size(); at += 16) {
      const ByteView record(list.data() + at, 16);
      const ByteReader fields(record);
      // The record is exactly 16 bytes long, so these reads cannot run past it. Type comes first,
      // then id, and the value starts at byte 8.
      const int type = *fields.u16le(0);
      const int id = *fields.u16le(2);
      if (id == 0 || !isFixedType(type)) continue;
      // Code page 0 will do, as no fixed type holds text.
      fixed.push_back(Prop{id, type, decodeScalar(record.subspan(8), type, 0)});
    }
    break;
  }

  // With several records of one id the last positive number counts; 0 means none was found.
  auto lastPositive = [&](int id) -> double {
    double found = 0;
    for (const Prop& prop : fixed)
      if (prop.id == id)
        if (auto number = std::get_if<double>(&prop.value); number && *number > 0) found = *number;
    return found;
  };
  // Outlook writes 8-bit properties in the message code page, or failing that in the ANSI
  // code page of the message's locale; the internet code page describes the body's Internet
  // form and is the last resort for them, though the first for an HTML body kept as bytes.
  const double internetCodePage = lastPositive(Id::internetCodePage);
  // The first nonzero source wins. With nothing inherited, no message code page, a locale that
  // yields 1252 and an internet code page of 65001, text uses 1252 and HTML bytes use 65001.
  double codePage = 0;
  if (inheritedCodePage && *inheritedCodePage != 0) {
    codePage = *inheritedCodePage;
  } else if (const double messageCodePage = lastPositive(Id::messageCodePage); messageCodePage > 0) {
    codePage = messageCodePage;
  } else if (const int localeCodePage = NativeCodepage::ansiCodePageOfLocale(lastPositive(Id::messageLocaleId));
             localeCodePage > 0) {
    codePage = localeCodePage;
  } else {
    codePage = internetCodePage;
  }

  Bag bag;
  bag.codePage = codePage;
  bag.htmlCodePage = internetCodePage > 0 ? internetCodePage : codePage;
  // Fixed values go in first, so a stream of the same id replaces them.
  for (Prop& prop : fixed) {
    if (fitsItsTag(prop.id, prop.type))
      insert(bag, std::move(prop));
    else
      sayMistyped(context, partId, prop.id, prop.type);
  }
  for (const PropTag& tag : mistyped) sayMistyped(context, partId, tag.id, tag.type);
  for (Kept& item : kept) {
    const double valueCodePage = item.tag.id == Id::html ? bag.htmlCodePage : codePage;
    // A list of fixed-length values, whose stream got as far as kept, also becomes an empty marker
    // here; its elements are not decoded.
    Value value =
        item.tag.type & Type::multiValued ? Value(MultiValued{}) : decodeScalar(item.bytes, item.tag.type, valueCodePage);
    insert(bag, Prop{item.tag.id, item.tag.type, std::move(value)});
  }
  // Inserted last, a list marker replaces a single value of its id unless insert keeps Unicode
  // text. It tells that a list exists, while getString and getInt return nothing for it.
  for (const PropTag& tag : multi) insert(bag, Prop{tag.id, tag.type, MultiValued{}});
  return bag;
}

}  // namespace letterwise::NativeMSG
