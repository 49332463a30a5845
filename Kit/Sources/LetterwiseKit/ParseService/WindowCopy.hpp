#pragma once

// What a window keeps of a message parsed in a confined process, and how it is checked again
// when it arrives. The process that parsed sends the window a copy without the attachments'
// contents, cut to the attachments the views list, its pictures decoded there and encoded
// again as PNG (ParseServiceCore::keepForDisplay and keepForDrawing, keepListedAttachments,
// dropAttachmentBytes). A process taken over by a file could send anything instead, so the
// receiving side trusts none of it: every decoder of a reply reads strictly and within the
// bounds the sender itself keeps, and the copy is then checked here, in one place, before a
// window holds it. A picture in any other form than PNG is dropped unread, so that no decoder
// but PNG's ever runs on a stranger's bytes in a process that can reach the user's files.

#include <string_view>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::WindowCopy {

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

}  // namespace letterwise::WindowCopy
