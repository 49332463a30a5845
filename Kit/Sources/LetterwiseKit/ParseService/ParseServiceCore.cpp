#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/ParseService/SpanPreviewText.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::ParseServiceCore {
namespace {

using Kind = MessageProblem::Kind;

MessageSummary summarizeOrThrow(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits) {
  MailFormat format = MailFormat::eml;
  if (!item.isMboxMessage) format = detectMailFormat(SpanReader::read(item.span, files, formatHeadBytes), "");
  if (isCompoundFile(format)) {
    const std::int64_t size = SpanReader::spanSize(item.span, files);
    if (size > limits.maxMsgBytesToList) {
      return MessageSummary::failed(MessageProblem(Kind::tooLargeToList,
                                                   std::to_string(size) + " bytes, over the " +
                                                       std::to_string(limits.maxMsgBytesToList) +
                                                       " a .msg may be to be listed",
                                                   size, limits.maxMsgBytesToList));
    }
    return Summarizer::summarizeMSG(SpanReader::read(item.span, files, size), limits);
  }
  if (format == MailFormat::tnef) return {};
  const bool firstLine = item.isMboxMessage || format == MailFormat::emlx;
  // An .emlx count line stays in: the header parser takes it for a field without a value,
  // which no part of a row reads.
  Bytes head = SpanReader::read(item.span, files, limits.maxHeaderBytes + (firstLine ? firstLineBytes : 0));
  if (item.isMboxMessage) head = MboxScanner::messageBytes(head);
  return Summarizer::summarizeRFC822(head);
}

// Attachment bytes never travel: the analysis has taken its digests and listings already.
void emptyAttachmentContents(ParsedMessage& message) {
  if (!message.evidence) return;
  for (auto& attachment : message.evidence->attachments) attachment.content = SharedBytes();
}

// Only the pictures the HTML shows survive, re-encoded as PNG; without HTML, none.
void keepNamedPictures(ParsedMessage& message) {
  std::vector<HTMLReducer::Run::InlineImage> named;
  if (message.html) {
    HTMLReducer reducer;
    reducer.maxCharacters = HTMLReducer::standardMaxCharacters;
    named = reducer.reduce(*message.html).inlineImages();
  }
  message.inlineParts = InlineImages::reencoded(message.inlineParts, named, InlineImages::Limits::standard);
}

}  // namespace

MessageSummary summarize(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits) {
  try {
    return summarizeOrThrow(item, files, limits);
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
  const Bytes source = MessageAnalyzer::source(data, format);
  auto analysis = MessageAnalyzer::analyze(message, ByteView(source), format, AnalysisLimits::full);
  emptyAttachmentContents(message);
  keepNamedPictures(message);
  return {std::move(message), std::move(analysis)};
}

ParseReply perform(const ParseEnvelope& envelope, SpanReader::Files files, const MailboxLimits& limits,
                   const Previewer& previewer, const ParserSource& parser) {
  const ParseRequest& request = envelope.request;
  if (const auto* batch = std::get_if<ParseRequest::Summarize>(&request.value)) {
    std::vector<MessageSummary> rows;
    rows.reserve(batch->items.size());
    for (const auto& item : batch->items) rows.push_back(summarize(item, files, limits));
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
