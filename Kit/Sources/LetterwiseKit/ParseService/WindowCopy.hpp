#pragma once

// What a window keeps of a message parsed in a confined process, and how it is checked again
// when it arrives: the one home of both sides of that rule. The process that parsed sends the
// window a copy without the attachments' contents, cut to the attachments the views list, with
// only the pictures its HTML shows, decoded there and encoded again as PNG. A process taken
// over by a file could send anything instead, so the receiving side trusts none of it: every
// decoder of a reply reads strictly and within the bounds the sender itself keeps, and the copy
// is then checked here before a window holds it. A picture in any other form than PNG is
// dropped unread, so that no decoder but PNG's ever runs on a stranger's bytes in a process
// that can reach the user's files. A reduced HTML body that comes with the copy is checked as
// it is read (ShownBody).

#include <boost/json/value.hpp>
#include <string_view>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::WindowCopy {

// --- What the parsing process sends ---

// The attachments' bytes dropped from the evidence, once the analysis has taken its digests
// and listings: a viewer needs only the inline parts, which keep theirs.
void dropAttachmentBytes(ParsedMessage& message);

// The attachments without their contents (their sizes stay), and only the pictures the HTML
// shows, decoded here and encoded again as PNG, so that the process that draws them never
// decodes a stranger's picture.
void keepForDisplay(ParsedMessage& message);

// As keepForDisplay, for a window that draws the message: its HTML body, when it is reduced
// here for the pictures' names, goes with it to be drawn as it is.
void keepForDrawing(LoadedMessage& loaded);

// Cuts every list of attachments to what a view lists, counting the rest where the views'
// notes find them: the copy a window is sent, which would otherwise carry a hundred thousand
// reports of which it shows 250. Flags and the rest of the record stay whole.
void keepListedAttachments(LoadedMessage& loaded);

// The previewer's copy: kept for drawing when the window draws this message, else for display,
// and its lists cut.
void keepForPreview(LoadedMessage& loaded, bool drawn);

// --- What the window checks on arrival ---

// The warning a message carries once a picture that did not come as PNG is left out of it.
inline constexpr std::string_view notPNGWarning =
    "A picture the reading process sent in another form than PNG was left out.";

// What a window or the app says of an answer from a confined process that it cannot read.
inline constexpr std::string_view unreadableAnswer =
    "The part of Letterwise that reads this file sent an answer that could not be read.";

// The eight bytes every PNG file begins with.
bool isPNG(ByteView bytes);

// Drops each inline part whose bytes are not PNG (a part without bytes stays: it is shown as a
// placeholder) and says so once in the message's warnings.
void keepOnlyPNG(ParsedMessage& message);

// The checks on arrival of a copy sent by a confined process.
void checkArrived(LoadedMessage& loaded);

// For a copy whose lists were cut (keepListedAttachments): refuses, before a record is made of
// it, a JSON record with a longer list than a view shows. Throws as a JSON reader does.
void requireListed(const boost::json::value& loaded);
// The same copy once made: refuses a count of what was left out that no file could hold or that
// contradicts its list. Throws as a JSON reader does.
void requireCountedCut(const LoadedMessage& loaded);

}  // namespace letterwise::WindowCopy
