#pragma once

// What the native engine reads out of one Internet message (or a message nested in one),
// still in UTF-16 code units but for the bodies; it becomes a ParsedMessage only when it is
// assembled.

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

struct NativeMIMEAttachment {
  std::optional<JSString> filename;
  JSString mimeType;  // lower-cased
  std::optional<JSString> disposition;
  bool related = false;  // inside a multipart/related and referenced by a Content-ID
  std::optional<JSString> contentId;
  std::optional<SharedBytes> content;  // kept only for parts with a Content-ID
  std::optional<std::string> uuDamaged;  // why uuencoded text could not be read whole

  friend bool operator==(const NativeMIMEAttachment&, const NativeMIMEAttachment&) = default;
};

struct NativeMIMEMessage {
  std::optional<NativeAddressEntry> from;
  std::optional<NativeAddressEntry> sender;
  std::optional<std::vector<NativeAddressEntry>> to;
  std::optional<std::vector<NativeAddressEntry>> cc;
  std::optional<std::vector<NativeAddressEntry>> bcc;
  std::optional<JSString> subject;
  // The ISO form of the parsed date, or the Date header as written when it could not be read.
  std::optional<JSString> date;
  std::optional<double> dateMs;  // absent when the Date header could not be read
  // The bodies are kept as UTF-8, what every reader of them wants.
  std::optional<std::string> html;
  std::optional<std::string> text;
  std::vector<NativeMIMEAttachment> attachments;

  friend bool operator==(const NativeMIMEMessage&, const NativeMIMEMessage&) = default;
};

}  // namespace letterwise
