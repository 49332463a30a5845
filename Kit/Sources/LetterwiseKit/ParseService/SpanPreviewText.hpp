#pragma once

// The list's preview line of a message that lies in a span, reading as little as it can:
// chunks until the header block ends (never past the header-search limit), then a bounded
// prefix of the body, handed to the native preview-line reading of Mailbox/PreviewText.

#include <optional>
#include <string>

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/ParseService/PreviewItem.hpp"
#include "LetterwiseKit/ParseService/SpanReader.hpp"

namespace letterwise::PreviewText {

struct Outcome {
  std::optional<std::string> line;  // none: the message gives no line

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Fails only when the span cannot be sized or read (the problems of SpanReader); a TNEF or
// Outlook file, a header block that does not end within its limit or the message, and a
// body without text all give no line.
Outcome make(const PreviewItem& item, SpanReader::Files files, const MailboxLimits& limits);

}  // namespace letterwise::PreviewText
