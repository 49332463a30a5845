#pragma once

// List rows made cheaply: an Outlook file through the light compound-file read with a
// bounded body prefix (which also gives the preview line), an Internet message from its
// header block alone. Neither fails: what cannot be read becomes the row's failure.

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::Summarizer {

// The row of a whole .msg or .oft file.
MessageSummary summarizeMSG(ByteView msg, const MailboxLimits& limits);

// The row of a message an engine read whole.
MessageSummary summarizeParsed(ParsedMessage message);

// The row of an Internet message, or of its beginning cut anywhere; no preview.
MessageSummary summarizeRFC822(ByteView rfc822);

// The header block with the empty line that ends it; without one, the complete lines (a
// last line cut off is dropped); without any line feed, all of the bytes.
ByteView headerBlock(ByteView bytes);

// Whether the first Content-Type field of a header block says multipart/mixed: the one
// multipart kind a list marks as carrying attachments.
bool isMultipartMixed(ByteView headerBlock);

}  // namespace letterwise::Summarizer
