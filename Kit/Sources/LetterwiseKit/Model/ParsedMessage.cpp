#include "LetterwiseKit/Model/ParsedMessage.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const MailAddress& address) {
  boost::json::object o;
  json::putOptional(o, "name", address.name);
  o["email"] = address.email;
  return o;
}

template <>
MailAddress fromJson<MailAddress>(const boost::json::value& v) {
  const auto& o = json::object(v, "MailAddress");
  return MailAddress{json::optionalString(o, "name", "MailAddress"), json::requireString(o, "email", "MailAddress")};
}

boost::json::value toJson(const MessageEvidence::Header& header) {
  return boost::json::object{{"key", header.key}, {"value", header.value}};
}

template <>
MessageEvidence::Header fromJson<MessageEvidence::Header>(const boost::json::value& v) {
  const auto& o = json::object(v, "MessageEvidence.Header");
  return {json::requireString(o, "key", "MessageEvidence.Header"),
          json::requireString(o, "value", "MessageEvidence.Header")};
}

boost::json::value toJson(const MessageEvidence::Attachment& a) {
  boost::json::object o;
  o["filename"] = a.filename;
  o["declaredType"] = a.declaredType;
  o["size"] = a.size;
  o["inline"] = a.inline_;
  json::putOptional(o, "contentId", a.contentId);
  o["content"] = json::bytesValue(a.content);
  return o;
}

template <>
MessageEvidence::Attachment fromJson<MessageEvidence::Attachment>(const boost::json::value& v) {
  constexpr std::string_view r = "MessageEvidence.Attachment";
  const auto& o = json::object(v, r);
  return {json::requireString(o, "filename", r), json::requireString(o, "declaredType", r),
          json::requireInt64(o, "size", r),      json::requireBool(o, "inline", r),
          json::optionalString(o, "contentId", r), json::requireBytes(o, "content", r)};
}

boost::json::value toJson(const MessageEvidence& e) {
  boost::json::object o;
  o["headers"] = json::list(e.headers);
  o["replyTo"] = json::list(e.replyTo);
  json::putOptional(o, "messageId", e.messageId);
  o["attachments"] = json::list(e.attachments);
  return o;
}

template <>
MessageEvidence fromJson<MessageEvidence>(const boost::json::value& v) {
  constexpr std::string_view r = "MessageEvidence";
  const auto& o = json::object(v, r);
  return {json::requireList<MessageEvidence::Header>(o, "headers", r),
          json::requireList<MailAddress>(o, "replyTo", r), json::optionalString(o, "messageId", r),
          json::requireList<MessageEvidence::Attachment>(o, "attachments", r)};
}

boost::json::value toJson(const ParsedMessage& m) {
  boost::json::object o;
  o["subject"] = m.subject;
  json::putOptionalRecord(o, "from", m.from);
  json::putOptionalRecord(o, "sender", m.sender);
  o["to"] = json::list(m.to);
  o["cc"] = json::list(m.cc);
  json::putOptionalDate(o, "date", m.date);
  json::putOptional(o, "html", m.html);
  json::putOptional(o, "text", m.text);
  o["attachmentNames"] = json::strings(m.attachmentNames);
  o["warnings"] = json::strings(m.warnings);
  json::putOptionalRecord(o, "evidence", m.evidence);
  o["inlineParts"] = json::list(m.inlineParts);
  return o;
}

template <>
ParsedMessage fromJson<ParsedMessage>(const boost::json::value& v) {
  constexpr std::string_view r = "ParsedMessage";
  const auto& o = json::object(v, r);
  ParsedMessage m;
  m.subject = json::requireString(o, "subject", r);
  m.from = json::optionalRecord<MailAddress>(o, "from");
  m.sender = json::optionalRecord<MailAddress>(o, "sender");
  m.to = json::requireList<MailAddress>(o, "to", r);
  m.cc = json::requireList<MailAddress>(o, "cc", r);
  m.date = json::optionalDate(o, "date", r);
  m.html = json::optionalString(o, "html", r);
  m.text = json::optionalString(o, "text", r);
  m.attachmentNames = json::requireStrings(o, "attachmentNames", r);
  m.warnings = json::requireStrings(o, "warnings", r);
  m.evidence = json::optionalRecord<MessageEvidence>(o, "evidence");
  m.inlineParts = json::requireList<MessageEvidence::Attachment>(o, "inlineParts", r);
  return m;
}

}  // namespace letterwise
