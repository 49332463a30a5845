#pragma once

// Reads Outlook message files (.msg, and .oft templates, which share the layout) into parsed
// messages. Damaged content never fails the read: every stream, body or attachment that
// cannot be used becomes a warning prefixed with the part it belongs to. Only a file that is
// not a usable compound file fails, with the compound file reader's sentences.

#include <cstdint>
#include <exception>
#include <string>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::NativeMSG {

// The sentence for a compound file that holds no Outlook message.
inline constexpr std::string_view notAMessage =
    "This is a compound file but not an Outlook message: it holds no message properties.";

// How a file that fails as a compound file is said wherever it is shown (a load, a list row,
// a window): this start, then the reader's sentence. A file that is no Outlook message at
// all, or that ends before any of it, is said by its own sentence alone.
inline constexpr std::string_view damagedStart = "The Outlook message is damaged: ";
std::string damagedSentence(const std::exception& error);

struct Counted {
  ParsedMessage message;
  // Bytes of every property stream read (and, in a summary, of the body prefix).
  std::int64_t streamBytes = 0;
};

// The whole message: parties, subject, date, bodies (compressed RTF included) and the names
// of its attachments, embedded messages read 16 levels deep.
Counted parseCounting(ByteView file);

// A light read for lists: parties, subject, date, attachment names and at most bodyPrefix
// bytes of one body (none when 0 or less). No attachment data is read, and the bodies are
// read in full only when an attachment has a content id, to learn whether a body shows it.
Counted summarizeCounting(ByteView file, std::int64_t bodyPrefix);

}  // namespace letterwise::NativeMSG
