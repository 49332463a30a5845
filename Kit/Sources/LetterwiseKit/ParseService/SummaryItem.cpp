/*
 * Converts a list-row request to and from JSON, both directions driven by the field list beside
 * its struct.
 */
#include "LetterwiseKit/ParseService/SummaryItem.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const SummaryItem& item) { return json::writeFields(item); }

template <>
SummaryItem fromJson<SummaryItem>(const boost::json::value& json) {
  return json::readFields<SummaryItem>(json);
}

}  // namespace letterwise
