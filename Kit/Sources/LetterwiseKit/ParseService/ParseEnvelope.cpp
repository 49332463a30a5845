/*
 * Turns an envelope into JSON text and back, both directions driven by the one field list in the
 * header, so a field added there is written and read without a change here.
 */
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonText.hpp"

namespace letterwise {

boost::json::value toJson(const ParseEnvelope& envelope) { return json::writeFields(envelope); }

template <>
ParseEnvelope fromJson<ParseEnvelope>(const boost::json::value& json) {
  return json::readFields<ParseEnvelope>(json);
}

std::string encodeParseEnvelope(const ParseEnvelope& envelope) { return json::serializeFinite(toJson(envelope)); }

ParseEnvelope decodeParseEnvelope(std::string_view text) { return fromJson<ParseEnvelope>(parseJson(text)); }

}  // namespace letterwise
