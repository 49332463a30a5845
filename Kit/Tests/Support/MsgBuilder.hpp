#pragma once

// Builds Outlook message files for tests on the compound-file writer: the message's
// properties, its recipients, its attachments and embedded messages, laid out as Outlook
// lays them out (property list stream plus one stream per variable-length property).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "Support/CompoundFileWriter.hpp"

namespace letterwise::test {

// One message, recipient or attachment storage.
struct MsgPart {
  struct Fixed {
    std::uint16_t id;
    std::uint16_t type;
    std::uint64_t value;  // the 8 value bytes, little-endian
  };

  std::vector<Fixed> fixed;
  std::vector<CfbNode> streams;  // property streams and any other children, in order
  std::vector<MsgPart> recipients;
  std::vector<MsgPart> attachments;
  std::vector<MsgPart> embedded;  // an attachment's embedded message (0 or 1)

  MsgPart& unicode(std::uint16_t id, std::string_view utf8);  // type 0x001F
  MsgPart& string8(std::uint16_t id, ByteView bytes);         // type 0x001E
  MsgPart& binary(std::uint16_t id, ByteView bytes);          // type 0x0102
  MsgPart& stream(std::u16string name, ByteView bytes);
  MsgPart& int32(std::uint16_t id, std::int32_t value);       // fixed 0x0003
  MsgPart& time(std::uint16_t id, std::uint64_t filetime);    // fixed 0x0040
  MsgPart& boolean(std::uint16_t id, bool value);             // fixed 0x000B
  // An attachment holding a message (method 5).
  MsgPart& embed(MsgPart message);
  // The named-property map: one GUID, the given entries and string stream.
  MsgPart& namedProperties(ByteView entries, ByteView names);
};

// The FILETIME of a moment given in milliseconds since 1970.
std::uint64_t filetimeOf(std::int64_t milliseconds);

// The property stream name of an id and type, e.g. "__substg1.0_0037001F".
std::u16string substgName(std::uint16_t id, std::uint16_t type);

CfbNode msgTree(const MsgPart& message);
CompoundFile buildMsgFile(const MsgPart& message, const CfbWriteOptions& options = {});
Bytes buildMsg(const MsgPart& message, const CfbWriteOptions& options = {});

}  // namespace letterwise::test
