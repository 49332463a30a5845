/*
 * Converts AnalysisLimits to and from JSON through the field list declared in the header, so a new
 * limit needs an entry there, not here.
 */
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const AnalysisLimits& l) { return json::writeFields(l); }

template <>
AnalysisLimits fromJson<AnalysisLimits>(const boost::json::value& v) {
  return json::readFields<AnalysisLimits>(v);
}

}  // namespace letterwise
