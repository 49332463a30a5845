#pragma once

// The header block that stands for a forwarded or attached message inside the body of the
// message that carries it (as HTML with its class names, or as aligned and folded text),
// and plain text turned into an HTML fragment.

#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/MIME/NativeMIMEMessage.hpp"
#include "LetterwiseKit/Model/Warnings.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeTextFormat {

// Added to the warnings when a nested message's Date header could not be read; the header
// block then shows the date as written instead of failing the whole message.
inline constexpr std::string_view unreadableDateWarning =
    "A forwarded or attached message has a date that could not be read; it is shown as written.";

// Dates are shown as wall-clock times of `zone`. The warning above is appended to
// `warnings` unless the list already holds it.
JSString formatHtmlHeader(const NativeMIMEMessage& message, const TimeZone& zone, Warnings& warnings);
JSString formatTextHeader(const NativeMIMEMessage& message, const TimeZone& zone, Warnings& warnings);

// What either header block adds to `warnings` for the message, without making the block.
void noteUnreadableDate(const NativeMIMEMessage& message, Warnings& warnings);

// Trimmed, escaped, each LF as "<br />", inside one <div>.
JSString textToHtml(JSStringView text);

// Trimmed, then < > " ' ? & written as hexadecimal character references.
JSString escapeHtml(JSStringView text);

// Month/day/year, hh:mm:ss on a 24-hour clock, e.g. "3/7/2024, 09:05:03".
JSString formatDate(double ms, const TimeZone& zone);

// Breaks a header value into lines of about `lineLength` units at white space, with CR LF
// between them; a run without white space is never broken.
JSString foldLines(JSStringView text, std::size_t lineLength = 80);

}  // namespace letterwise::NativeTextFormat
