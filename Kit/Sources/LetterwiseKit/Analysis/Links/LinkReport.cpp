/*
 * Converts link reports and their source to and from JSON through shared helpers; the field and
 * enum tables in the header supply the names, so nothing is listed here.
 */
#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(LinkReport::Source source) { return json::valueOf(source); }

template <>
LinkReport::Source fromJson<LinkReport::Source>(const boost::json::value& v) {
  return json::enumFromValue<LinkReport::Source>(v, "LinkReport.Source");
}

boost::json::value toJson(const LinkReport& r) { return json::writeFields(r); }

template <>
LinkReport fromJson<LinkReport>(const boost::json::value& v) {
  return json::readFields<LinkReport>(v);
}

}  // namespace letterwise
