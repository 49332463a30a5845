#pragma once

#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

// The parse service's answer to one request. A summary batch answers with one row per item
// even when rows fail; `Failed` means the request as a whole could not be served.
struct ParseReply {
  struct Summaries {
    std::vector<MessageSummary> summaries;
  };
  struct Loaded {
    LoadedMessage message;
  };
  struct Previewed {
    std::optional<std::string> line;  // none: the message gives no line
  };
  struct Failed {
    MessageProblem problem;
  };

  std::variant<Summaries, Loaded, Previewed, Failed> value;

  static ParseReply summaries(std::vector<MessageSummary> rows) { return {Summaries{std::move(rows)}}; }
  static ParseReply loaded(LoadedMessage message) { return {Loaded{std::move(message)}}; }
  static ParseReply previewed(std::optional<std::string> line);
  static ParseReply failed(MessageProblem problem) { return {Failed{std::move(problem)}}; }
};

template <>
struct JsonCaseList<ParseReply> {
  static constexpr std::string_view name = "ParseReply";
  static constexpr auto variant = &ParseReply::value;
  static constexpr auto cases = std::tuple{
      jsonField("summaries", &ParseReply::Summaries::summaries),
      jsonField("loaded", &ParseReply::Loaded::message),
      jsonField("previewed", &ParseReply::Previewed::line),
      jsonField("failed", &ParseReply::Failed::problem),
  };
};

boost::json::value toJson(const ParseReply& reply);
template <>
ParseReply fromJson<ParseReply>(const boost::json::value& json);

// The UTF-8 JSON text that crosses back to the client; failures as for the envelope.
std::string encodeParseReply(const ParseReply& reply);
ParseReply decodeParseReply(std::string_view text);

}  // namespace letterwise
