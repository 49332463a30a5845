/*
 * Converts the preview request to and from JSON, both ways driven by the field list in the header.
 */
#include "LetterwiseKit/ParseService/PreviewItem.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const PreviewItem& item) { return json::writeFields(item); }

template <>
PreviewItem fromJson<PreviewItem>(const boost::json::value& json) {
  return json::readFields<PreviewItem>(json);
}

}  // namespace letterwise
