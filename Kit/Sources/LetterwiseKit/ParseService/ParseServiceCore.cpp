#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"

#include <algorithm>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/ParseService/SpanPreviewText.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::ParseServiceCore {
namespace {

using Kind = MessageProblem::Kind;

// Whether the bytes hold the whole header block of a message: its empty line, looked for
// after the first line when that is an mbox separator or an .emlx count.
bool holdsHeaderBlock(ByteView bytes, bool firstLine) {
  std::size_t from = 0;
  if (firstLine) {
    const auto lineFeed = std::find(bytes.begin(), bytes.end(), std::uint8_t{'\n'});
    if (lineFeed == bytes.end()) return false;
    from = static_cast<std::size_t>(lineFeed - bytes.begin()) + 1;
  }
  // A block may be empty: the message then starts with its empty line.
  if (from < bytes.size() &&
      (bytes[from] == '\n' || (bytes[from] == '\r' && from + 1 < bytes.size() && bytes[from + 1] == '\n')))
    return true;
  for (std::size_t at = from; at < bytes.size(); ++at) {
    if (bytes[at] != '\n') continue;
    std::size_t next = at + 1;
    if (next < bytes.size() && bytes[next] == '\r') ++next;
    if (next < bytes.size() && bytes[next] == '\n') return true;
  }
  return false;
}

// The start of a message span through its header block. A header padded past the list's
// window, or an mbox separator line a megabyte long, costs reading on; a header block that
// runs on past the load limit is said instead of listed half read. The window grows fourfold
// each time, so the bytes read stay within a few times the block. The first line is an
// .emlx file's count, or an mbox message's separator when it has one (a message written
// before the first separator has none).
Bytes headerBlockOf(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits, MailFormat format) {
  const std::int64_t size = SpanReader::spanSize(item.span, files);
  const bool counted = format == MailFormat::emlx;
  std::int64_t window = limits.maxHeaderBytes + (counted || item.isMboxMessage ? firstLineBytes : 0);
  static constexpr std::string_view separator = "From ";
  while (true) {
    Bytes head = SpanReader::read(item.span, files, window);
    const bool firstLine = counted || (item.isMboxMessage && head.size() >= separator.size() &&
                                       std::equal(separator.begin(), separator.end(), head.begin()));
    if (static_cast<std::int64_t>(head.size()) >= size || holdsHeaderBlock(head, firstLine)) return head;
    if (window >= limits.maxMessageBytes) {
      throw MessageProblem(Kind::damaged, "Its header block runs on past " + std::to_string(limits.maxMessageBytes) +
                                              " bytes, further than a message in a list may be.");
    }
    window = std::min(window * 4, limits.maxMessageBytes);
  }
}

// A file read whole to be listed is refused past the listing's size for it.
MessageSummary tooLargeToList(std::int64_t size, const MailboxLimits& limits, const std::string& what) {
  return MessageSummary::failed(MessageProblem(Kind::tooLargeToList,
                                               std::to_string(size) + " bytes, over the " +
                                                   std::to_string(limits.maxMsgBytesToList) + " a " + what +
                                                   " may be to be listed",
                                               size, limits.maxMsgBytesToList));
}

MessageSummary summarizeOrThrow(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits,
                                const ParserSource& parser) {
  MailFormat format = MailFormat::eml;
  if (!item.isMboxMessage) format = detectMailFormat(SpanReader::read(item.span, files, formatHeadBytes), "");
  if (isCompoundFile(format)) {
    const std::int64_t size = SpanReader::spanSize(item.span, files);
    if (size > limits.maxMsgBytesToList) return tooLargeToList(size, limits, ".msg");
    return Summarizer::summarizeMSG(SpanReader::read(item.span, files, size), limits);
  }
  if (format == MailFormat::tnef) {
    // Only the script engine reads winmail.dat files, and they are small: the row is what
    // the engine that opens the file reads of it, or why it does not.
    const std::int64_t size = SpanReader::spanSize(item.span, files);
    if (size > limits.maxMsgBytesToList) return tooLargeToList(size, limits, "winmail.dat file");
    return Summarizer::summarizeParsed(parser().parse(SpanReader::read(item.span, files, size), "", format));
  }
  Bytes head = headerBlockOf(item, files, limits, format);
  if (item.isMboxMessage) head = MboxScanner::messageBytes(head);
  // The message as every reader reads it, refused alike when it holds none.
  const ReadableMessage::Prepared message = ReadableMessage::internetMessage(head, format);
  return Summarizer::summarizeRFC822(message.bytes());
}

}  // namespace

MessageSummary summarize(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits,
                         const ParserSource& parser) {
  try {
    return summarizeOrThrow(item, files, limits, parser);
  } catch (...) {
    return MessageSummary::failed(MessageProblem::fromCurrentException());
  }
}

LoadedMessage load(const LoadItem& item, SpanReader::Files files, const ParserSource& parser) {
  const std::int64_t size = SpanReader::spanSize(item.span, files);
  if (item.byteLimit && size > *item.byteLimit) {
    throw MessageProblem(Kind::tooLargeInFolder,
                         std::to_string(size) + " bytes, over the " + std::to_string(*item.byteLimit) +
                             " a message in a mailbox or folder may be",
                         size, *item.byteLimit);
  }
  Bytes data = SpanReader::read(item.span, files, size);
  std::string detectionName = item.filename;
  if (item.isMboxMessage) {
    data = MboxScanner::messageBytes(data);
    detectionName.clear();
  }
  const MailFormat format = detectMailFormat(data, detectionName);
  MessageParsing* engine = nullptr;
  try {
    engine = &parser();
  } catch (const std::exception& error) {
    throw MessageProblem(Kind::internalError, std::string("The parser could not start: ") + error.what());
  }
  ParsedMessage message = engine->parse(data, item.filename, format);
  const auto source = MessageAnalyzer::source(data, format);
  auto analysis = MessageAnalyzer::analyze(message, source.bytes(), format, AnalysisLimits::full);
  WindowCopy::keepForDisplay(message);
  return {std::move(message), std::move(analysis)};
}

ParseReply perform(const ParseEnvelope& envelope, SpanReader::Files files, const MailboxLimits& limits,
                   const Previewer& previewer, const ParserSource& parser) {
  const ParseRequest& request = envelope.request;
  if (const auto* batch = std::get_if<ParseRequest::Summarize>(&request.value)) {
    std::vector<MessageSummary> rows;
    rows.reserve(batch->items.size());
    for (const auto& item : batch->items) rows.push_back(summarize(item, files, limits, parser));
    return ParseReply::summaries(std::move(rows));
  }
  try {
    if (const auto* preview = std::get_if<ParseRequest::Preview>(&request.value)) {
      if (previewer) return ParseReply::previewed(previewer(preview->item, files));
      return ParseReply::previewed(PreviewText::make(preview->item, files, limits).line);
    }
    return ParseReply::loaded(load(std::get<ParseRequest::Load>(request.value).item, files, parser));
  } catch (...) {
    return ParseReply::failed(MessageProblem::fromCurrentException());
  }
}

}  // namespace letterwise::ParseServiceCore
