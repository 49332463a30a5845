#pragma once

// Reads Outlook message files (.msg, and .oft templates, which share the layout) into parsed
// messages. Damaged content never fails the read: every stream, body or attachment that
// cannot be used becomes a warning prefixed with the part it belongs to. Only a file that is
// not a usable compound file fails, with the compound file reader's sentences.

#include <cstdint>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::NativeMSG {

// The sentence for a compound file that holds no Outlook message.
inline constexpr std::string_view notAMessage =
    "This is a compound file but not an Outlook message: it holds no message properties.";

struct Counted {
  ParsedMessage message;
  // Bytes of every property stream read (and, in a summary, of the body prefix).
  std::int64_t streamBytes = 0;
};

// The whole message: parties, subject, date, bodies (compressed RTF included) and the names
// of its attachments, embedded messages read 16 levels deep.
Counted parseCounting(ByteView file);

// A light read for lists: parties, subject, date, attachment names and at most bodyPrefix
// bytes of one body (none when 0 or less); no body or attachment data is read in full.
Counted summarizeCounting(ByteView file, std::int64_t bodyPrefix);

}  // namespace letterwise::NativeMSG
