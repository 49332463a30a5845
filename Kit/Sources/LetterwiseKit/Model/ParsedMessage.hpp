/*
 * Holds what a reader got out of one mail message, as plain values that compare member by member
 * and convert to JSON. A reader such as the Outlook one fills a ParsedMessage, and
 * refuseWhenNothingWasRead then inspects it. Each record has a JsonFieldList that pairs its
 * members with their JSON keys, and the two must be changed together.
 */
#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"

namespace letterwise {

struct MailAddress {
  // The Outlook reader drops a name equal to the address, and leaves email empty when it knows
  // only a name.
  std::optional<std::string> name;
  std::string email;

  friend bool operator==(const MailAddress&, const MailAddress&) = default;
};

struct MessageEvidence {
  struct Header {
    std::string key;
    std::string value;

    friend bool operator==(const Header&, const Header&) = default;
  };

  // An attachment or inline part with its decoded bytes, which the same part's evidence and
  // inline part share.
  struct Attachment {
    std::string filename;
    std::string declaredType;
    std::int64_t size = 0;
    bool inline_ = false;  // "inline" in JSON
    std::optional<std::string> contentId;
    SharedBytes content;

    // Compares in declaration order, so content comes last; copies that share one buffer then
    // match by pointer, without a walk over the bytes.
    friend bool operator==(const Attachment&, const Attachment&) = default;
  };

  std::vector<Header> headers;
  std::vector<MailAddress> replyTo;
  std::optional<std::string> messageId;
  std::vector<Attachment> attachments;

  friend bool operator==(const MessageEvidence&, const MessageEvidence&) = default;
};

struct ParsedMessage {
  std::string subject;
  std::optional<MailAddress> from;
  // From an Outlook file this is set only when the sending address is not empty and differs from
  // the one in `from`: sent by A for B gives from B, sender A; sent by A for A leaves it unset.
  std::optional<MailAddress> sender;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  // The Outlook reader floors to the whole second, so 1700000000999 ms becomes 1700000000000, and
  // leaves out a date that cannot be shown.
  std::optional<Date> date;
  // May be set and still blank, so a test for a body must look at the characters too.
  std::optional<std::string> html;
  std::optional<std::string> text;
  // The Outlook reader lists no attachment it judges inline: of two with content ids, one named by
  // a "cid:" reference in the HTML, only the other appears.
  std::vector<std::string> attachmentNames;
  // Only in a copy cut to the names it lists (whose evidence then lists as many attachments):
  // how many more the message has.
  std::optional<std::int64_t> attachmentNamesLeftOut;
  // refuseWhenNothingWasRead looks for shortFileWarning here by its exact text, so that sentence
  // must not be reworded or prefixed before the check.
  std::vector<std::string> warnings;
  // Unset differs from set with empty lists; the Outlook reader leaves it unset.
  std::optional<MessageEvidence> evidence;
  std::vector<MessageEvidence::Attachment> inlineParts;

  friend bool operator==(const ParsedMessage&, const ParsedMessage&) = default;
};

// Keys are string literals, so renaming a member leaves the JSON key as it was. The compiler does
// not notice a member that is missing from the tuple.
template <>
struct JsonFieldList<MailAddress> {
  static constexpr std::string_view name = "MailAddress";
  static constexpr auto fields = std::tuple{jsonField("name", &MailAddress::name), jsonField("email", &MailAddress::email)};
};

template <>
struct JsonFieldList<MessageEvidence::Header> {
  using R = MessageEvidence::Header;
  static constexpr std::string_view name = "MessageEvidence.Header";
  static constexpr auto fields = std::tuple{jsonField("key", &R::key), jsonField("value", &R::value)};
};

template <>
struct JsonFieldList<MessageEvidence::Attachment> {
  using R = MessageEvidence::Attachment;
  static constexpr std::string_view name = "MessageEvidence.Attachment";
  static constexpr auto fields = std::tuple{
      jsonField("filename", &R::filename),
      jsonField("declaredType", &R::declaredType),
      jsonField("size", &R::size),
      jsonField("inline", &R::inline_),
      jsonField("contentId", &R::contentId),
      jsonField("content", &R::content),
  };
};

template <>
struct JsonFieldList<MessageEvidence> {
  using R = MessageEvidence;
  static constexpr std::string_view name = "MessageEvidence";
  static constexpr auto fields = std::tuple{
      jsonField("headers", &R::headers),
      jsonField("replyTo", &R::replyTo),
      jsonField("messageId", &R::messageId),
      jsonField("attachments", &R::attachments),
  };
};

template <>
struct JsonFieldList<ParsedMessage> {
  using R = ParsedMessage;
  static constexpr std::string_view name = "ParsedMessage";
  static constexpr auto fields = std::tuple{
      jsonField("subject", &R::subject),
      jsonField("from", &R::from),
      jsonField("sender", &R::sender),
      jsonField("to", &R::to),
      jsonField("cc", &R::cc),
      jsonField("date", &R::date),
      jsonField("html", &R::html),
      jsonField("text", &R::text),
      jsonField("attachmentNames", &R::attachmentNames),
      jsonField("attachmentNamesLeftOut", &R::attachmentNamesLeftOut),
      jsonField("warnings", &R::warnings),
      jsonField("evidence", &R::evidence),
      jsonField("inlineParts", &R::inlineParts),
  };
};

boost::json::value toJson(const MailAddress& address);
boost::json::value toJson(const MessageEvidence::Header& header);
boost::json::value toJson(const MessageEvidence::Attachment& attachment);
boost::json::value toJson(const MessageEvidence& evidence);
boost::json::value toJson(const ParsedMessage& message);

// Declared here because a specialization must be visible before its first use; otherwise a caller
// could instantiate the primary template instead.
template <> MailAddress fromJson<MailAddress>(const boost::json::value&);
template <> MessageEvidence::Header fromJson<MessageEvidence::Header>(const boost::json::value&);
template <> MessageEvidence::Attachment fromJson<MessageEvidence::Attachment>(const boost::json::value&);
template <> MessageEvidence fromJson<MessageEvidence>(const boost::json::value&);
template <> ParsedMessage fromJson<ParsedMessage>(const boost::json::value&);

}  // namespace letterwise
