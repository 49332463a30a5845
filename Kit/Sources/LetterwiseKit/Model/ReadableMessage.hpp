#pragma once

// Whether a file holds a message at all, decided once for both engines, the list and the
// analysis: a file that holds none is refused with the reason, never shown as a blank
// message.

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::ReadableMessage {

// The bytes of an Internet message (eml, mht, emlx) as every reader reads them: an .emlx
// file's message without its count line and property list, a UTF-8 byte-order mark left out,
// a file saved as UTF-16 (with its byte-order mark) converted to UTF-8. What reading them so
// repaired or changed is in `warnings`.
class Prepared {
 public:
  // The bytes as they stand, for a file read whole.
  Prepared() = default;
  explicit Prepared(ByteView bytes) : view_(bytes) {}
  ByteView bytes() const { return converted_ ? ByteView(*converted_) : view_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  friend Prepared internetMessage(ByteView file, MailFormat format);
  ByteView view_;
  std::optional<Bytes> converted_;
  std::vector<std::string> warnings_;
};

// Raises MailParseError with the reason when the file holds no message: nothing, nothing but
// a byte-order mark or white space, or no complete header field in its header block.
Prepared internetMessage(ByteView file, MailFormat format);

// The sentence every reader of a compound file gives when the file is shorter than its
// structure says.
inline constexpr std::string_view shortFileWarning =
    "The file is shorter than its structure says; parts of the message may be missing.";

// The sentence for a compound file cut short before any of its message.
inline constexpr std::string_view cutShortSentence = "The file ends before any of the message it holds.";

// Raises MailParseError when a compound file ended before its structure did and nothing of a
// message was read from it: no subject, party, body or attachment.
void refuseWhenNothingWasRead(const ParsedMessage& message, MailFormat format);

}  // namespace letterwise::ReadableMessage
