#include "LetterwiseKit/Engines/NativeMessageParser.hpp"

#include <algorithm>

#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"

namespace letterwise {
namespace {

bool isInternetMessage(MailFormat format) {
  return format == MailFormat::eml || format == MailFormat::emlx || format == MailFormat::mht;
}

// `releasable` is the file when its bytes are ours to give back as they are read, else empty.
// A message made anew from the file (a converted one) is read as it is.
ParsedMessage internetMessage(ByteView file, MailFormat format, std::span<std::uint8_t> releasable) {
  const ReadableMessage::Prepared prepared = ReadableMessage::internetMessage(file, format);
  const ByteView bytes = prepared.bytes();
  const bool inFile = !releasable.empty() && !bytes.empty() && bytes.data() >= releasable.data() &&
                      bytes.data() + bytes.size() <= releasable.data() + releasable.size();
  ParsedMessage message = inFile ? NativeEML::parseReleasing(releasable.subspan(
                                       static_cast<std::size_t>(bytes.data() - releasable.data()), bytes.size()))
                                 : NativeEML::parse(bytes);
  message.warnings.insert(message.warnings.begin(), prepared.warnings().begin(), prepared.warnings().end());
  return message;
}

// The same message as internetMessage(mapping, format, mapping), its bytes read through
// `readAt` where they are the file's own (not converted from it).
ParsedMessage internetMessageReading(std::span<std::uint8_t> mapping, MailFormat format,
                                     const MessageParsing::ReadFileAt& readAt) {
  const ReadableMessage::Prepared prepared = ReadableMessage::internetMessage(mapping, format);
  const ByteView bytes = prepared.bytes();
  const bool inFile = !bytes.empty() && bytes.data() >= mapping.data() &&
                      bytes.data() + bytes.size() <= mapping.data() + mapping.size();
  if (!inFile) return internetMessage(mapping, format, mapping);
  const auto start = static_cast<std::uint64_t>(bytes.data() - mapping.data());
  std::size_t done = 0;
  const auto readSome = [&](std::span<std::uint8_t> into) {
    // No further than the bytes the mapping showed, as a parse of the mapping would read.
    into = into.first(std::min(into.size(), bytes.size() - done));
    std::size_t got = 0;
    while (got < into.size()) {
      const std::size_t more = readAt(start + done + got, into.subspan(got));
      if (more == 0) break;
      got += more;
    }
    done += got;
    return got;
  };
  // A small message in one round, into room of its own size.
  ParsedMessage message = NativeEML::parseReading(readSome, std::min(NativeMIMEParser::readingStep, bytes.size() + 1));
  message.warnings.insert(message.warnings.begin(), prepared.warnings().begin(), prepared.warnings().end());
  return message;
}

}  // namespace

ParsedMessage NativeMessageParser::parse(ByteView data, const std::string& /*filename*/, MailFormat format) {
  if (isInternetMessage(format)) return internetMessage(data, format, {});
  if (format == MailFormat::msg || format == MailFormat::oft) {
    ParsedMessage message;
    try {
      message = NativeMSG::parseCounting(data).message;
    } catch (const MailParseError& error) {
      throw MailParseError(NativeMSG::damagedSentence(error));
    }
    ReadableMessage::refuseWhenNothingWasRead(message, format);
    return message;
  }
  throw MailParseError(std::string(tnefRefusal));
}

ParsedMessage NativeMessageParser::parseDiscarding(Bytes data, const std::string& filename, MailFormat format) {
  return parseReleasing(data, filename, format);
}

ParsedMessage NativeMessageParser::parseReleasing(std::span<std::uint8_t> data, const std::string& filename,
                                                  MailFormat format) {
  if (isInternetMessage(format)) return internetMessage(data, format, data);
  return parse(data, filename, format);
}

ParsedMessage NativeMessageParser::parseMappedFile(std::span<std::uint8_t> mapping, const ReadFileAt& readAt,
                                                   const std::string& filename, MailFormat format) {
  if (isInternetMessage(format)) return internetMessageReading(mapping, format, readAt);
  return parseReleasing(mapping, filename, format);
}

}  // namespace letterwise
