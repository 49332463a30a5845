/*
 * Converts a parse request to JSON and back, both ways through the one case list declared beside
 * the type.
 */
#include "LetterwiseKit/ParseService/ParseRequest.hpp"

#include "LetterwiseKit/Json/TaggedCase.hpp"

namespace letterwise {

boost::json::value toJson(const ParseRequest& request) { return json::writeCase(request); }

template <>
ParseRequest fromJson<ParseRequest>(const boost::json::value& json) {
  return json::readCase<ParseRequest>(json);
}

}  // namespace letterwise
