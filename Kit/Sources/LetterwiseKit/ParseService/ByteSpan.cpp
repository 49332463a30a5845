#include "LetterwiseKit/ParseService/ByteSpan.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const ByteSpan& span) {
  boost::json::object o;
  o["file"] = span.file;
  o["offset"] = span.offset;
  json::putOptional(o, "length", span.length);
  return o;
}

template <>
ByteSpan fromJson<ByteSpan>(const boost::json::value& json) {
  static constexpr std::string_view record = "ByteSpan";
  const auto& o = json::object(json, record);
  ByteSpan span;
  span.file = json::requireInt64(o, "file", record);
  span.offset = json::requireInt64(o, "offset", record);
  span.length = json::optionalInt64(o, "length", record);
  return span;
}

}  // namespace letterwise
