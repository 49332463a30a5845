/*
 * Converts a byte span to and from JSON through its declared field list, which serves both
 * directions.
 */
#include "LetterwiseKit/ParseService/ByteSpan.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const ByteSpan& span) { return json::writeFields(span); }

template <>
ByteSpan fromJson<ByteSpan>(const boost::json::value& json) {
  return json::readFields<ByteSpan>(json);
}

}  // namespace letterwise
