#pragma once

#include <boost/json/value.hpp>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/ParseService/ByteSpan.hpp"

namespace letterwise {

// Asks for a message for its list row.
struct SummaryItem {
  ByteSpan span;
  // The span is one message of an mbox file: it opens with the separator line and may hold
  // lines quoted with ">" before "From ".
  bool isMboxMessage = false;

  friend bool operator==(const SummaryItem&, const SummaryItem&) = default;
};

template <>
struct JsonFieldList<SummaryItem> {
  static constexpr std::string_view name = "SummaryItem";
  static constexpr auto fields = std::tuple{
      jsonField("span", &SummaryItem::span),
      jsonField("isMboxMessage", &SummaryItem::isMboxMessage),
  };
};

boost::json::value toJson(const SummaryItem& item);
template <>
SummaryItem fromJson<SummaryItem>(const boost::json::value& json);

}  // namespace letterwise
