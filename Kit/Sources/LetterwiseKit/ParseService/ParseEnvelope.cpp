#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonText.hpp"

namespace letterwise {

boost::json::value toJson(const ParseEnvelope& envelope) {
  boost::json::object o = json::writeFields(envelope);
  // A whole number of seconds goes as an integer, as the service's peers write it; the
  // field list's double would be written as 6E1.
  o["watchdogSeconds"] = json::numberValue(envelope.watchdogSeconds);
  return o;
}

template <>
ParseEnvelope fromJson<ParseEnvelope>(const boost::json::value& json) {
  return json::readFields<ParseEnvelope>(json);
}

std::string encodeParseEnvelope(const ParseEnvelope& envelope) { return json::serializeFinite(toJson(envelope)); }

ParseEnvelope decodeParseEnvelope(std::string_view text) { return fromJson<ParseEnvelope>(parseJson(text)); }

}  // namespace letterwise
