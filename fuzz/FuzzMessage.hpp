#pragma once

// An arbitrary parsed message from fuzz bytes, for the targets that drive what comes after the
// parse: the bytes split at NUL into pieces, handed out in turn as the message's fields,
// headers and attachments, each made valid UTF-8 as every reader makes its text. So the
// analysis and the renderers meet any message a reader could give them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace fuzzcheck {

class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next piece as valid UTF-8; empty once the bytes run out.
  std::string text() {
    const std::size_t end = std::min(rest_.find('\0'), rest_.size());
    std::string piece = letterwise::validUtf8(rest_.substr(0, end));
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return piece;
  }
  // The next piece's bytes as they are.
  letterwise::Bytes bytes() {
    const std::size_t end = std::min(rest_.find('\0'), rest_.size());
    letterwise::Bytes piece(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(end));
    rest_.remove_prefix(std::min(end + 1, rest_.size()));
    return piece;
  }
  // A small number from the next piece's first byte.
  std::size_t count(std::size_t most) {
    const std::string piece = text();
    return piece.empty() ? 0 : static_cast<unsigned char>(piece[0]) % (most + 1);
  }
  bool flag() { return count(1) == 1; }
  std::optional<std::string> optionalText() {
    if (!flag()) return std::nullopt;
    return text();
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

inline letterwise::MailAddress addressFrom(Pieces& pieces) {
  letterwise::MailAddress address;
  address.name = pieces.optionalText();
  address.email = pieces.text();
  return address;
}

// At most `most` items of each list: the pieces are few, but a flag byte can ask for many.
inline letterwise::ParsedMessage messageFrom(const std::uint8_t* data, std::size_t size, std::size_t most = 300) {
  using namespace letterwise;
  Pieces pieces(data, size);
  ParsedMessage message;
  message.subject = pieces.text();
  if (pieces.flag()) message.from = addressFrom(pieces);
  if (pieces.flag()) message.sender = addressFrom(pieces);
  for (std::size_t i = pieces.count(8); i > 0; --i) message.to.push_back(addressFrom(pieces));
  for (std::size_t i = pieces.count(8); i > 0; --i) message.cc.push_back(addressFrom(pieces));
  if (pieces.flag()) message.date = Date::fromUnixSeconds(static_cast<double>(pieces.count(255)) * 86400 * 37);
  message.html = pieces.optionalText();
  message.text = pieces.optionalText();
  for (std::size_t i = pieces.count(4); i > 0; --i) message.warnings.push_back(pieces.text());
  MessageEvidence evidence;
  for (std::size_t i = pieces.count(64); i > 0 && !pieces.empty(); --i)
    evidence.headers.push_back({pieces.text(), pieces.text()});
  for (std::size_t i = pieces.count(4); i > 0; --i) evidence.replyTo.push_back(addressFrom(pieces));
  evidence.messageId = pieces.optionalText();
  // Attachments: a count from one piece, many of them alike, so the caps are reached.
  const std::size_t kinds = pieces.count(4);
  const std::size_t repeats = pieces.flag() ? most : 1;
  for (std::size_t k = 0; k < kinds; ++k) {
    MessageEvidence::Attachment attachment;
    attachment.filename = pieces.text();
    attachment.declaredType = pieces.text();
    attachment.inline_ = pieces.flag();
    attachment.contentId = pieces.optionalText();
    attachment.content = SharedBytes(pieces.bytes());
    attachment.size = static_cast<std::int64_t>(attachment.content.size());
    for (std::size_t r = 0; r < repeats; ++r) {
      evidence.attachments.push_back(attachment);
      if (!attachment.inline_) message.attachmentNames.push_back(attachment.filename);
      if (attachment.contentId) message.inlineParts.push_back(attachment);
    }
  }
  message.evidence = std::move(evidence);
  return message;
}

}  // namespace fuzzcheck
