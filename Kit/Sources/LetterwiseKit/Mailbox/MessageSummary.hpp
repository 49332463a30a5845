#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

// One row of a message list, or why the message cannot be listed: a summary with a
// failure holds nothing else.
struct MessageSummary {
  std::string subject;
  std::optional<MailAddress> from;
  std::vector<MailAddress> to;
  std::vector<MailAddress> cc;
  std::optional<Date> date;
  bool hasAttachments = false;
  std::optional<MessageProblem> failure;
  std::optional<std::string> preview;

  static MessageSummary failed(MessageProblem problem);

  friend bool operator==(const MessageSummary&, const MessageSummary&) = default;
};

boost::json::value toJson(const MessageSummary& summary);
template <>
MessageSummary fromJson<MessageSummary>(const boost::json::value& json);

}  // namespace letterwise
