#pragma once

// An Internet message (.eml, .mht, or the message inside an .emlx file) read by the native
// engine into a ParsedMessage: the MIME reader's result with defaults for what is missing,
// attachment names, the parts the body refers to by Content-ID, and TNEF warnings.

#include <cstddef>
#include <cstdint>
#include <span>

#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeEML {

// Dates are read in the system's current time zone.
ParsedMessage parse(ByteView message);
// Dates without a zone, and those of nested messages' header blocks, are read in `zone`.
ParsedMessage parse(ByteView message, const TimeZone& zone);
// As parse(message), over bytes that nothing reads afterwards: the memory of what has been read
// goes back as the parse moves on (NativeMIMEParser::parseReleasing), and the bytes read as zeros.
ParsedMessage parseReleasing(std::span<std::uint8_t> message);
// As parse(message), over bytes read a step at a time (NativeMIMEParser::parseReading).
ParsedMessage parseReading(const NativeMIMEParser::ReadSome& readSome,
                           std::size_t step = NativeMIMEParser::readingStep);

// A part in Outlook's TNEF wrapping (winmail.dat), by its type or its name.
bool isTnef(JSStringView mimeType, JSStringView filename);

}  // namespace letterwise::NativeEML
