/*
 * Converts a Flag to and from JSON, driven by the field list in the header.
 */
#include "LetterwiseKit/Analysis/Flag.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const Flag& flag) { return json::writeFields(flag); }

template <>
Flag fromJson<Flag>(const boost::json::value& v) {
  return json::readFields<Flag>(v);
}

}  // namespace letterwise
