/*
 * Holds one unit of parse work as a variant of three small structs and ties each to its JSON name.
 * The static makers wrap their argument in the matching struct, and the case list points at the
 * single member that carries its content. Two requests are equal only when they hold the same
 * alternative with equal content.
 */
#pragma once

#include <boost/json/value.hpp>
#include <tuple>
#include <variant>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/ParseService/LoadItem.hpp"
#include "LetterwiseKit/ParseService/PreviewItem.hpp"
#include "LetterwiseKit/ParseService/SummaryItem.hpp"

namespace letterwise {

// The work of one parse request: a batch of list rows, one full load, or one preview line.
struct ParseRequest {
  struct Summarize {
    std::vector<SummaryItem> items;  // may be empty
    friend bool operator==(const Summarize&, const Summarize&) = default;
  };
  struct Load {
    LoadItem item;
    friend bool operator==(const Load&, const Load&) = default;
  };
  struct Preview {
    PreviewItem item;
    friend bool operator==(const Preview&, const Preview&) = default;
  };

  // ParseServiceCore::perform tests for Summarize, then Preview, and takes whatever is left as
  // Load, so a further alternative needs a branch there as well as an entry in the case list.
  std::variant<Summarize, Load, Preview> value;

  static ParseRequest summarize(std::vector<SummaryItem> items) { return {Summarize{std::move(items)}}; }
  static ParseRequest load(LoadItem item) { return {Load{std::move(item)}}; }
  static ParseRequest preview(PreviewItem item) { return {Preview{std::move(item)}}; }

  friend bool operator==(const ParseRequest&, const ParseRequest&) = default;
};

template <>
struct JsonCaseList<ParseRequest> {
  static constexpr std::string_view name = "ParseRequest";
  static constexpr auto variant = &ParseRequest::value;
  static constexpr auto cases = std::tuple{
      jsonField("summarize", &ParseRequest::Summarize::items),
      jsonField("load", &ParseRequest::Load::item),
      jsonField("preview", &ParseRequest::Preview::item),
  };
};

boost::json::value toJson(const ParseRequest& request);
template <>
ParseRequest fromJson<ParseRequest>(const boost::json::value& json);

}  // namespace letterwise
