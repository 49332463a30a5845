#pragma once

#include <boost/json/value.hpp>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/ParseService/ByteSpan.hpp"

namespace letterwise {

// Asks for the one-line preview of a message.
struct PreviewItem {
  ByteSpan span;
  // The span is one message of an mbox file: it opens with the separator line and may hold
  // lines quoted with ">" before "From ".
  bool isMboxMessage = false;

  friend bool operator==(const PreviewItem&, const PreviewItem&) = default;
};

template <>
struct JsonFieldList<PreviewItem> {
  static constexpr std::string_view name = "PreviewItem";
  static constexpr auto fields = std::tuple{
      jsonField("span", &PreviewItem::span),
      jsonField("isMboxMessage", &PreviewItem::isMboxMessage),
  };
};

boost::json::value toJson(const PreviewItem& item);
template <>
PreviewItem fromJson<PreviewItem>(const boost::json::value& json);

}  // namespace letterwise
