#pragma once

// The work of the parse service, on spans of the files a request passed: list rows, preview
// lines, full loads and whole requests. Stateless; everything arrives in the arguments, and
// no file is opened or closed here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/ParseService/LoadItem.hpp"
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"
#include "LetterwiseKit/ParseService/PreviewItem.hpp"
#include "LetterwiseKit/ParseService/SpanReader.hpp"
#include "LetterwiseKit/ParseService/SummaryItem.hpp"

namespace letterwise::ParseServiceCore {

// The engine, made on first need by whoever keeps it; throws when it cannot be made.
using ParserSource = std::function<MessageParsing&()>;
// A preview line made another way than from the span's beginning.
using Previewer = std::function<std::optional<std::string>(const PreviewItem&, SpanReader::Files)>;

// The head read to recognise a message file's format for its row.
inline constexpr std::int64_t formatHeadBytes = 2048;
// Read past the header limit for the line before the header block of an mbox message or an
// .emlx file.
inline constexpr std::int64_t firstLineBytes = 1024;

// The row of one message. Never throws: whatever fails becomes the row's failure, so one
// bad message costs only its own row. A file that no reader opens is a failed row, as its
// load would fail; a winmail.dat file is read by the engine, the one reader of its format.
MessageSummary summarize(const SummaryItem& item, SpanReader::Files files, const MailboxLimits& limits,
                         const ParserSource& parser);

// One message parsed and analysed without caps, kept as a window keeps it
// (WindowCopy::keepForDisplay). The engine is asked for only once the span is checked and read. Throws MessageProblem for a
// span too large or unreadable and when the engine cannot be made; the engine's own errors
// pass unchanged.
LoadedMessage load(const LoadItem& item, SpanReader::Files files, const ParserSource& parser);

// The answer to a whole request: rows for a batch, else the loaded message or the preview
// line, or `failed` with the problem. The watchdog time is not this function's business.
ParseReply perform(const ParseEnvelope& envelope, SpanReader::Files files, const MailboxLimits& limits,
                   const Previewer& previewer, const ParserSource& parser);

}  // namespace letterwise::ParseServiceCore
