#pragma once

// Turns one parsed message with its evidence and raw bytes into its analysis. Pure
// functions: no clock, no locale, no input or output; the result depends only on the
// arguments. The flag rules are in FlagRules.hpp.

#include <optional>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/Headers/HeaderLookup.hpp"
#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"

namespace letterwise::MessageAnalyzer {

// Nothing when the message carries no evidence (the native engine never fills it).
// `source` is the message's own bytes as source() gives them; without it there is no
// structure outline.
std::optional<MessageAnalysis> analyze(const ParsedMessage& message, std::optional<ByteView> source,
                                       MailFormat format, const AnalysisLimits& limits);

// The bytes the analysis treats as the message: the message inside an .emlx file, the
// whole file otherwise, none when the file holds no message. A view of `file`, which must
// outlive it, except for a file saved as UTF-16: a copy as large as the file would be the
// largest buffer a large message needs.
ReadableMessage::Prepared source(ByteView file, MailFormat format);

// The steps of analyze, open for tests.
SenderIdentity sender(const ParsedMessage& message, const MessageEvidence& evidence, const HeaderLookup& values);
RouteReport route(const HeaderLookup& values, std::optional<Date> fallbackDate, const AnalysisLimits& limits);

}  // namespace letterwise::MessageAnalyzer
