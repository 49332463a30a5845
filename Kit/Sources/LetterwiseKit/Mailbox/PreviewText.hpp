#pragma once

// The one line of body text a message list shows under a row's subject: markup, invisible
// characters, picture placeholders and bracketed link targets gone, white space folded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::PreviewText {

// The offset just past the empty line that ends the header block starting at `from`, or
// none when the bytes hold no empty line.
std::optional<std::size_t> headerEnd(ByteView bytes, std::size_t from);

// The line of a message's beginning (header block and a body prefix), read natively.
std::optional<std::string> text(ByteView rfc822, const MailboxLimits& limits);

// The line of a parsed message: its plain text when not empty, else the crude text of its
// HTML, else none.
std::optional<std::string> ofMessage(const ParsedMessage& message, const MailboxLimits& limits);

// HTML to text by pattern, cheaply: comments and invisible elements go, inline tags vanish
// so that words split by markup stay whole, other tags become spaces, references decoded.
// Anything cut off by the body byte limit is removed through the end.
std::string crudeText(std::string_view html);

// A body text as a list preview line of at most limits.previewCharacters characters.
std::optional<std::string> line(std::string_view body, const MailboxLimits& limits);

// The last shortening, also what the mailbox list uses for a message it holds in full:
// one line of at most 240 characters without picture placeholders or <link> targets.
std::optional<std::string> previewLine(std::string_view body);

}  // namespace letterwise::PreviewText
