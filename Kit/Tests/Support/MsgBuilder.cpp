/*
 * Turns a tree of MsgPart values into the storages and streams of an Outlook message, then hands
 * it to the compound-file writer. The chainable MsgPart methods collect values in two places:
 * fixed-size ones wait in a list, variable-length ones become streams at once. Building walks the
 * tree from the message down, writing the property list of each part with the header its kind
 * needs.
 */
#include "Support/MsgBuilder.hpp"

#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::test {
namespace {

// Fills from the right and drops digits that do not fit: hex(0x37, 4) gives 0037.
std::u16string hex(std::uint32_t value, int digits) {
  static constexpr char16_t table[] = u"0123456789ABCDEF";
  std::u16string out(digits, u'0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[i] = table[value & 0xF];
  return out;
}

// Little-endian, lowest byte first: put(out, 0x001F, 2) appends 1F 00.
void put(Bytes& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out.push_back((value >> (8 * i)) & 0xFF);
}

// The header size tells the kind of part: 32 for the top message, 24 for an embedded one, 8 for a
// recipient or attachment, which has no counts.
Bytes propertyList(const MsgPart& part, std::size_t headerSize) {
  Bytes out;
  if (headerSize == 32) {
    put(out, 0, 8);
    // The first pair holds the next free recipient and attachment numbers, the second the counts.
    // They are equal because numbering starts at 0 without gaps.
    put(out, part.recipients.size(), 4);
    put(out, part.attachments.size(), 4);
    put(out, part.recipients.size(), 4);
    put(out, part.attachments.size(), 4);
    put(out, 0, 8);
  } else if (headerSize == 24) {
    put(out, 0, 8);
    put(out, part.recipients.size(), 4);
    put(out, part.attachments.size(), 4);
    put(out, part.recipients.size(), 4);
    put(out, part.attachments.size(), 4);
  } else {
    put(out, 0, 8);
  }
  for (const auto& f : part.fixed) {
    // Type before id makes one little-endian 32-bit tag with the id in its upper half: id 0x3705
    // with type 0x0003 becomes 03 00 05 37. Each entry takes 16 bytes.
    put(out, f.type, 2);
    put(out, f.id, 2);
    put(out, 6, 4);  // readable and writable
    put(out, f.value, 8);
  }
  return out;
}

// Calls itself for nested parts, so an attachment's embedded message brings its own recipients and
// attachments. The part is only read; its streams are copied.
std::vector<CfbNode> partChildren(const MsgPart& part, std::size_t headerSize) {
  std::vector<CfbNode> children = part.streams;
  children.push_back(CfbNode::stream(u"__properties_version1.0", propertyList(part, headerSize)));
  for (std::size_t i = 0; i < part.recipients.size(); ++i)
    children.push_back(CfbNode::folder(u"__recip_version1.0_#" + hex(static_cast<std::uint32_t>(i), 8),
                                       partChildren(part.recipients[i], 8)));
  for (std::size_t i = 0; i < part.attachments.size(); ++i)
    children.push_back(CfbNode::folder(u"__attach_version1.0_#" + hex(static_cast<std::uint32_t>(i), 8),
                                       partChildren(part.attachments[i], 8)));
  // The name has no running number, so a second embedded message would get the same one.
  for (const MsgPart& message : part.embedded)
    children.push_back(CfbNode::folder(substgName(0x3701, 0x000D), partChildren(message, 24)));
  return children;
}

}  // namespace

std::u16string substgName(std::uint16_t id, std::uint16_t type) { return u"__substg1.0_" + hex(id, 4) + hex(type, 4); }

std::uint64_t filetimeOf(std::int64_t milliseconds) {
  // FILETIME counts 100-nanosecond steps from 1601, which is 11644473600000 ms before 1970; so 0
  // gives 116444736000000000.
  return static_cast<std::uint64_t>(milliseconds + 11644473600000) * 10000;
}

MsgPart& MsgPart::unicode(std::uint16_t id, std::string_view utf8) {
  Bytes bytes;
  // Each UTF-16 unit takes two bytes, with no terminator added.
  for (char16_t unit : utf8ToUtf16(utf8)) put(bytes, unit, 2);
  streams.push_back(CfbNode::stream(substgName(id, 0x001F), std::move(bytes)));
  return *this;
}

MsgPart& MsgPart::string8(std::uint16_t id, ByteView bytes) {
  streams.push_back(CfbNode::stream(substgName(id, 0x001E), Bytes(bytes.begin(), bytes.end())));
  return *this;
}

MsgPart& MsgPart::binary(std::uint16_t id, ByteView bytes) {
  streams.push_back(CfbNode::stream(substgName(id, 0x0102), Bytes(bytes.begin(), bytes.end())));
  return *this;
}

MsgPart& MsgPart::stream(std::u16string name, ByteView bytes) {
  streams.push_back(CfbNode::stream(std::move(name), Bytes(bytes.begin(), bytes.end())));
  return *this;
}

MsgPart& MsgPart::int32(std::uint16_t id, std::int32_t value) {
  // Going through the unsigned 32-bit type keeps the upper four value bytes zero: -1 is stored as
  // 0xFFFFFFFF, not sign-extended to 64 bits.
  fixed.push_back({id, 0x0003, static_cast<std::uint32_t>(value)});
  return *this;
}

MsgPart& MsgPart::time(std::uint16_t id, std::uint64_t filetime) {
  fixed.push_back({id, 0x0040, filetime});
  return *this;
}

MsgPart& MsgPart::boolean(std::uint16_t id, bool value) {
  fixed.push_back({id, 0x000B, value ? 1u : 0u});
  return *this;
}

MsgPart& MsgPart::embed(MsgPart message) {
  // The attach method property has to say 5 for a reader to look for a message in this attachment.
  int32(0x3705, 5);
  embedded.push_back(std::move(message));
  return *this;
}

MsgPart& MsgPart::namedProperties(ByteView entries, ByteView names) {
  streams.push_back(CfbNode::folder(u"__nameid_version1.0",
                                    {CfbNode::stream(u"__substg1.0_00020102", Bytes(16, 0x11)),
                                     CfbNode::stream(u"__substg1.0_00030102", Bytes(entries.begin(), entries.end())),
                                     CfbNode::stream(u"__substg1.0_00040102", Bytes(names.begin(), names.end()))}));
  return *this;
}

// The root's name is empty, and only here is the 32-byte header asked for.
CfbNode msgTree(const MsgPart& message) { return CfbNode::folder(u"", partChildren(message, 32)); }

CompoundFile buildMsgFile(const MsgPart& message, const CfbWriteOptions& options) {
  return writeCompoundFile(msgTree(message), options);
}

Bytes buildMsg(const MsgPart& message, const CfbWriteOptions& options) {
  return buildMsgFile(message, options).bytes;
}

}  // namespace letterwise::test
