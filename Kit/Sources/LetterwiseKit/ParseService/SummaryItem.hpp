#pragma once

#include <boost/json/value.hpp>

#include "LetterwiseKit/Json/FromJson.hpp"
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

boost::json::value toJson(const SummaryItem& item);
template <>
SummaryItem fromJson<SummaryItem>(const boost::json::value& json);

}  // namespace letterwise
