/*
 * Turns the mail records into JSON and back by handing each to the generic field writer or reader.
 * No key is spelled here: the names and member pointers stand in the JsonFieldList specializations
 * in the header, so that is where a record's JSON shape changes.
 */
#include "LetterwiseKit/Model/ParsedMessage.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const MailAddress& address) { return json::writeFields(address); }
boost::json::value toJson(const MessageEvidence::Header& header) { return json::writeFields(header); }
boost::json::value toJson(const MessageEvidence::Attachment& attachment) { return json::writeFields(attachment); }
boost::json::value toJson(const MessageEvidence& evidence) { return json::writeFields(evidence); }
boost::json::value toJson(const ParsedMessage& message) { return json::writeFields(message); }

// Callers must name the type, as in fromJson<MailAddress>(v): these specializations share one
// parameter type and differ only in their result, whereas toJson is picked by its argument.
template <>
MailAddress fromJson<MailAddress>(const boost::json::value& v) {
  return json::readFields<MailAddress>(v);
}

template <>
MessageEvidence::Header fromJson<MessageEvidence::Header>(const boost::json::value& v) {
  return json::readFields<MessageEvidence::Header>(v);
}

template <>
MessageEvidence::Attachment fromJson<MessageEvidence::Attachment>(const boost::json::value& v) {
  return json::readFields<MessageEvidence::Attachment>(v);
}

template <>
MessageEvidence fromJson<MessageEvidence>(const boost::json::value& v) {
  return json::readFields<MessageEvidence>(v);
}

template <>
ParsedMessage fromJson<ParsedMessage>(const boost::json::value& v) {
  return json::readFields<ParsedMessage>(v);
}

}  // namespace letterwise
