/*
 * Makes a summary that carries a problem, and converts summaries to and from JSON through the
 * shared field helpers.
 */
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

// Every field except failure keeps its default value.
MessageSummary MessageSummary::failed(MessageProblem problem) {
  MessageSummary summary;
  summary.failure = std::move(problem);
  return summary;
}

boost::json::value toJson(const MessageSummary& summary) { return json::writeFields(summary); }

template <>
MessageSummary fromJson<MessageSummary>(const boost::json::value& json) {
  return json::readFields<MessageSummary>(json);
}

}  // namespace letterwise
