/*
 * Turns Outlook bytes, Internet message bytes or an already parsed message into a MessageSummary.
 * Each route ends in one helper that moves the common fields out of a ParsedMessage, then sets the
 * attachment mark itself, and the Outlook route adds the preview. An exception from either reader
 * is caught here and becomes a failed summary that carries its text. For an Internet message the
 * header block is cut out first, and both the parser and the multipart test work from that block.
 */
#include "LetterwiseKit/Mailbox/Summarizer.hpp"

#include <exception>

#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Mailbox/PreviewText.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Summarizer {
namespace {

MessageSummary damaged(std::string_view start, const std::exception& error) {
  return MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, std::string(start) + error.what()));
}

// Consumes the message, so callers take whatever else they need from it beforehand. The attachment
// mark and the preview are left unset here.
MessageSummary fromMessage(ParsedMessage message) {
  MessageSummary summary;
  summary.subject = std::move(message.subject);
  summary.from = std::move(message.from);
  summary.to = std::move(message.to);
  summary.cc = std::move(message.cc);
  summary.date = message.date;
  return summary;
}

}  // namespace

MessageSummary summarizeMSG(ByteView msg, const MailboxLimits& limits) {
  NativeMSG::Counted read;
  try {
    read = NativeMSG::summarizeCounting(msg, limits.previewBodyBytes);
    // A file cut short before any of its message is refused by every reader.
    ReadableMessage::refuseWhenNothingWasRead(read.message, MailFormat::msg);
  } catch (const std::exception& error) {
    return MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, NativeMSG::damagedSentence(error)));
  }
  // Preview and attachment names are read before the message is moved away two lines below;
  // afterwards its fields can no longer be relied on.
  std::optional<std::string> preview = PreviewText::ofMessage(read.message, limits);
  bool hasAttachments = !read.message.attachmentNames.empty();
  MessageSummary summary = fromMessage(std::move(read.message));
  if (summary.subject.empty()) summary.subject = "(no subject)";
  summary.hasAttachments = hasAttachments;
  summary.preview = std::move(preview);
  return summary;
}

MessageSummary summarizeParsed(ParsedMessage message) {
  bool hasAttachments = !message.attachmentNames.empty();
  MessageSummary summary = fromMessage(std::move(message));
  summary.hasAttachments = hasAttachments;
  return summary;
}

MessageSummary summarizeRFC822(ByteView rfc822) {
  ByteView block = headerBlock(rfc822);
  // Two line feeds after the block: the parser then sees the header fields and an empty
  // body, whatever the caller's cut left at the end.
  letterwise::Bytes headers(block.begin(), block.end());
  headers.push_back('\n');
  headers.push_back('\n');
  ParsedMessage message;
  try {
    message = NativeEML::parse(headers);
  } catch (const std::exception& error) {
    return damaged("The headers could not be read: ", error);
  }
  MessageSummary summary = fromMessage(std::move(message));
  // The parser was given an empty body, so the mark comes from the declared content type and not
  // from attachment names.
  summary.hasAttachments = isMultipartMixed(block);
  return summary;
}

// Returns a view into the caller's bytes, which must outlive it. In "A: b\r\n\r\nHi" the line feed
// at 5 is followed by "\r\n", so p ends at 7 and the first 8 bytes are returned.
ByteView headerBlock(ByteView bytes) {
  const std::size_t n = bytes.size();
  std::optional<std::size_t> lastLineFeed;
  // Each pass moves past one line feed, so the walk ends within the bytes.
  for (std::size_t lf = 0; lf < n; ++lf) {
    if (bytes[lf] != '\n') continue;
    lastLineFeed = lf;
    std::size_t p = lf + 1;
    if (p < n && bytes[p] == '\r') ++p;
    if (p < n && bytes[p] == '\n') return bytes.first(p + 1);
  }
  if (!lastLineFeed) return bytes;
  return bytes.first(*lastLineFeed + 1);
}

bool isMultipartMixed(ByteView block) {
  std::string text = validUtf8(block);
  std::vector<std::string_view> lines = splitKeepingEmpty(text, '\n');
  for (auto& line : lines) {
    // A carriage return left on "Content-Type:\r" would stand in front of a value folded onto the
    // next line and spoil the prefix test below.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  std::size_t i = 0;
  while (i < lines.size() && !startsWithIgnoringAsciiCase(lines[i], "content-type:")) ++i;
  if (i == lines.size()) return false;
  // 13 is the length of "content-type:".
  std::string value(lines[i].substr(13));
  // Lines that begin with a space or tab continue the field, so they are joined to the value until
  // another field or the empty line comes.
  for (std::size_t j = i + 1; j < lines.size(); ++j) {
    const std::string_view next = lines[j];
    if (next.empty() || (next.front() != ' ' && next.front() != '\t')) break;
    value += next;
  }
  return startsWithIgnoringAsciiCase(trimSpacesAndTabs(value), "multipart/mixed");
}

}  // namespace letterwise::Summarizer
