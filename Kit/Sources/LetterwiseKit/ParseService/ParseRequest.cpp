#include "LetterwiseKit/ParseService/ParseRequest.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/TaggedCase.hpp"

namespace letterwise {

boost::json::value toJson(const ParseRequest& request) {
  if (const auto* summarize = std::get_if<ParseRequest::Summarize>(&request.value))
    return json::tagged("summarize", json::list(summarize->items));
  if (const auto* load = std::get_if<ParseRequest::Load>(&request.value))
    return json::tagged("load", toJson(load->item));
  return json::tagged("preview", toJson(std::get<ParseRequest::Preview>(request.value).item));
}

template <>
ParseRequest fromJson<ParseRequest>(const boost::json::value& json) {
  static constexpr std::string_view record = "ParseRequest";
  std::string_view key = json::caseKey(json, {"summarize", "load", "preview"}, record);
  const auto& value = json::caseValue(json, key, record);
  if (key == "load") return ParseRequest::load(fromJson<LoadItem>(value));
  if (key == "preview") return ParseRequest::preview(fromJson<PreviewItem>(value));
  if (!value.is_array()) json::fail(record, "summarize._0", "is not a list");
  std::vector<SummaryItem> items;
  items.reserve(value.get_array().size());
  for (const auto& element : value.get_array()) items.push_back(fromJson<SummaryItem>(element));
  return ParseRequest::summarize(std::move(items));
}

}  // namespace letterwise
