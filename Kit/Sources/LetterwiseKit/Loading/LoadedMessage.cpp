/*
 * Converts a loaded message to and from JSON; both directions follow the one field list in the
 * header.
 */
#include "LetterwiseKit/Loading/LoadedMessage.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const LoadedMessage& loaded) { return json::writeFields(loaded); }

template <>
LoadedMessage fromJson<LoadedMessage>(const boost::json::value& json) {
  return json::readFields<LoadedMessage>(json);
}

}  // namespace letterwise
