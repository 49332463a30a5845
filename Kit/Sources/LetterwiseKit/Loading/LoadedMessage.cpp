#include "LetterwiseKit/Loading/LoadedMessage.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const LoadedMessage& loaded) {
  boost::json::object o;
  o["message"] = toJson(loaded.message);
  json::putOptionalRecord(o, "analysis", loaded.analysis);
  return o;
}

template <>
LoadedMessage fromJson<LoadedMessage>(const boost::json::value& json) {
  const auto& o = json::object(json, "LoadedMessage");
  return {fromJson<ParsedMessage>(json::requiredField(o, "message", "LoadedMessage")),
          json::optionalRecord<MessageAnalysis>(o, "analysis")};
}

}  // namespace letterwise
