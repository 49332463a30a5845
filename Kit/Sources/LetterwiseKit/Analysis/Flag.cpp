#include "LetterwiseKit/Analysis/Flag.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const Flag& flag) {
  boost::json::object o;
  o["kind"] = json::enumValue(flag.kind);
  o["sentence"] = flag.sentence;
  return o;
}

template <>
Flag fromJson<Flag>(const boost::json::value& v) {
  constexpr std::string_view r = "Flag";
  const auto& o = json::object(v, r);
  return {json::requireEnum<Flag::Kind>(o, "kind", r), json::requireString(o, "sentence", r)};
}

}  // namespace letterwise
