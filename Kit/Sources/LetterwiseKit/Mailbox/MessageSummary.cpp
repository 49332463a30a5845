#include "LetterwiseKit/Mailbox/MessageSummary.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

MessageSummary MessageSummary::failed(MessageProblem problem) {
  MessageSummary summary;
  summary.failure = std::move(problem);
  return summary;
}

boost::json::value toJson(const MessageSummary& summary) {
  boost::json::object o;
  o["subject"] = summary.subject;
  json::putOptionalRecord(o, "from", summary.from);
  o["to"] = json::list(summary.to);
  o["cc"] = json::list(summary.cc);
  json::putOptionalDate(o, "date", summary.date);
  o["hasAttachments"] = summary.hasAttachments;
  json::putOptionalRecord(o, "failure", summary.failure);
  json::putOptional(o, "preview", summary.preview);
  return o;
}

template <>
MessageSummary fromJson<MessageSummary>(const boost::json::value& json) {
  static constexpr std::string_view record = "MessageSummary";
  const auto& o = json::object(json, record);
  MessageSummary summary;
  summary.subject = json::requireString(o, "subject", record);
  summary.from = json::optionalRecord<MailAddress>(o, "from");
  summary.to = json::requireList<MailAddress>(o, "to", record);
  summary.cc = json::requireList<MailAddress>(o, "cc", record);
  summary.date = json::optionalDate(o, "date", record);
  summary.hasAttachments = json::requireBool(o, "hasAttachments", record);
  summary.failure = json::optionalRecord<MessageProblem>(o, "failure");
  summary.preview = json::optionalString(o, "preview", record);
  return summary;
}

}  // namespace letterwise
