/*
 * Holds the value behind one row of a message list, together with the table that pairs its members
 * with JSON keys and the declarations of the conversions to and from JSON.
 */
#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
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

template <>
struct JsonFieldList<MessageSummary> {
  using R = MessageSummary;
  static constexpr std::string_view name = "MessageSummary";
  // A new member of the struct joins the defaulted operator== by itself, but it becomes part of
  // this table only when a line is added here with its key and member pointer.
  static constexpr auto fields = std::tuple{
      jsonField("subject", &R::subject),
      jsonField("from", &R::from),
      jsonField("to", &R::to),
      jsonField("cc", &R::cc),
      jsonField("date", &R::date),
      jsonField("hasAttachments", &R::hasAttachments),
      jsonField("failure", &R::failure),
      jsonField("preview", &R::preview),
  };
};

boost::json::value toJson(const MessageSummary& summary);
// The specialization is declared next to the type so that it is known before a use could
// instantiate the general template for it.
template <>
MessageSummary fromJson<MessageSummary>(const boost::json::value& json);

}  // namespace letterwise
