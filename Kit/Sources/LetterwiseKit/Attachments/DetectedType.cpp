#include "LetterwiseKit/Attachments/DetectedType.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const DetectedType& type) {
  boost::json::object o;
  o["family"] = json::enumValue(type.family);
  o["label"] = type.label;
  o["isSignature"] = type.isSignature;
  return o;
}

template <>
DetectedType fromJson<DetectedType>(const boost::json::value& v) {
  constexpr std::string_view r = "DetectedType";
  const auto& o = json::object(v, r);
  return {json::requireEnum<DetectedType::Family>(o, "family", r), json::requireString(o, "label", r),
          json::requireBool(o, "isSignature", r)};
}

}  // namespace letterwise
