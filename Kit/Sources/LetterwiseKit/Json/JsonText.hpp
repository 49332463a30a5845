#pragma once

#include <boost/json/value.hpp>
#include <string>

namespace letterwise::json {

// The compact text of a value, or a JsonError when it holds a number JSON cannot carry
// (infinite or not a number), which a reader would otherwise take for another value.
std::string serializeFinite(const boost::json::value& json);

}  // namespace letterwise::json
