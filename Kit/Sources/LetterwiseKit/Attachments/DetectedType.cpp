/*
 * Turns a detected type into JSON and back through the same generic field helpers in both
 * directions.
 */
#include "LetterwiseKit/Attachments/DetectedType.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const DetectedType& type) { return json::writeFields(type); }

template <>
DetectedType fromJson<DetectedType>(const boost::json::value& v) {
  return json::readFields<DetectedType>(v);
}

}  // namespace letterwise
