#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Json/JsonText.hpp"

namespace letterwise {

boost::json::value toJson(const ParseEnvelope& envelope) {
  boost::json::object o;
  o["watchdogSeconds"] = json::numberValue(envelope.watchdogSeconds);
  o["request"] = toJson(envelope.request);
  return o;
}

template <>
ParseEnvelope fromJson<ParseEnvelope>(const boost::json::value& json) {
  static constexpr std::string_view record = "ParseEnvelope";
  const auto& o = json::object(json, record);
  ParseEnvelope envelope;
  envelope.watchdogSeconds = json::requireNumber(o, "watchdogSeconds", record);
  envelope.request = fromJson<ParseRequest>(json::requiredField(o, "request", record));
  return envelope;
}

std::string encodeParseEnvelope(const ParseEnvelope& envelope) { return json::serializeFinite(toJson(envelope)); }

ParseEnvelope decodeParseEnvelope(std::string_view text) { return fromJson<ParseEnvelope>(parseJson(text)); }

}  // namespace letterwise
