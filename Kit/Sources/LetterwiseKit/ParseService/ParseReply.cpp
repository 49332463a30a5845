#include "LetterwiseKit/ParseService/ParseReply.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonText.hpp"
#include "LetterwiseKit/Json/TaggedCase.hpp"

namespace letterwise {

// Out of line: inlined with an absent line, g++ 12 warns that the moved string may be
// uninitialised.
ParseReply ParseReply::previewed(std::optional<std::string> line) {
  ParseReply reply{Previewed{}};
  std::get<Previewed>(reply.value).line = std::move(line);
  return reply;
}

boost::json::value toJson(const ParseReply& reply) {
  if (const auto* rows = std::get_if<ParseReply::Summaries>(&reply.value))
    return json::tagged("summaries", json::list(rows->summaries));
  if (const auto* loaded = std::get_if<ParseReply::Loaded>(&reply.value))
    return json::tagged("loaded", toJson(loaded->message));
  if (const auto* previewed = std::get_if<ParseReply::Previewed>(&reply.value)) {
    if (!previewed->line) return json::taggedWithoutValue("previewed");
    return json::tagged("previewed", boost::json::value(*previewed->line));
  }
  return json::tagged("failed", toJson(std::get<ParseReply::Failed>(reply.value).problem));
}

template <>
ParseReply fromJson<ParseReply>(const boost::json::value& json) {
  static constexpr std::string_view record = "ParseReply";
  std::string_view key = json::caseKey(json, {"summaries", "loaded", "previewed", "failed"}, record);
  if (key == "previewed") {
    ParseReply reply{ParseReply::Previewed{}};
    if (const auto* line = json::optionalCaseValue(json, key, record)) {
      if (!line->is_string()) json::fail(record, "previewed._0", "is not a string");
      std::get<ParseReply::Previewed>(reply.value).line.emplace(line->get_string());
    }
    return reply;
  }
  const auto& value = json::caseValue(json, key, record);
  if (key == "loaded") return ParseReply::loaded(fromJson<LoadedMessage>(value));
  if (key == "failed") return ParseReply::failed(fromJson<MessageProblem>(value));
  if (!value.is_array()) json::fail(record, "summaries._0", "is not a list");
  std::vector<MessageSummary> rows;
  rows.reserve(value.get_array().size());
  for (const auto& element : value.get_array()) rows.push_back(fromJson<MessageSummary>(element));
  return ParseReply::summaries(std::move(rows));
}

std::string encodeParseReply(const ParseReply& reply) { return json::serializeFinite(toJson(reply)); }

ParseReply decodeParseReply(std::string_view text) { return fromJson<ParseReply>(parseJson(text)); }

}  // namespace letterwise
