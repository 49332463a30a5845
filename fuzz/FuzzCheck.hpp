#pragma once

// What every fuzz target checks with: a broken promise aborts, so libFuzzer keeps the input.
#include <cstdlib>
#include <string>
#include <string_view>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace fuzzcheck {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline bool isValidUtf8(const std::string& text) { return letterwise::validUtf8(std::string_view(text)) == text; }

// UTF-16 without an unpaired surrogate.
inline bool wellFormed(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace fuzzcheck

#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace fuzzcheck {

inline void requireValid(const letterwise::MailAddress& address) {
  require(isValidUtf8(address.email));
  if (address.name) require(isValidUtf8(*address.name));
}

// What every reader promises of a message, however damaged its file: text in valid UTF-8,
// and a result that writes out as JSON.
inline void requireValid(const letterwise::ParsedMessage& message) {
  require(isValidUtf8(message.subject));
  if (message.from) requireValid(*message.from);
  if (message.sender) requireValid(*message.sender);
  for (const auto& address : message.to) requireValid(address);
  for (const auto& address : message.cc) requireValid(address);
  if (message.html) require(isValidUtf8(*message.html));
  if (message.text) require(isValidUtf8(*message.text));
  for (const auto& name : message.attachmentNames) require(isValidUtf8(name));
  for (const auto& warning : message.warnings) require(!warning.empty() && isValidUtf8(warning));
  if (message.evidence) {
    for (const auto& header : message.evidence->headers) require(isValidUtf8(header.key) && isValidUtf8(header.value));
    for (const auto& attachment : message.evidence->attachments) require(isValidUtf8(attachment.filename));
  }
  (void)letterwise::toJson(message);
}

}  // namespace fuzzcheck
