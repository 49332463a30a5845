/*
 * Writes a load request as a JSON object and reads it back key by key. The keys are spelled out in
 * both directions, so a change to one must be made in the other.
 */
#include "LetterwiseKit/ParseService/LoadItem.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const LoadItem& item) {
  boost::json::object o;
  o["span"] = toJson(item.span);
  o["isMboxMessage"] = item.isMboxMessage;
  o["filename"] = item.filename;
  json::putOptional(o, "byteLimit", item.byteLimit);
  return o;
}

template <>
LoadItem fromJson<LoadItem>(const boost::json::value& json) {
  static constexpr std::string_view record = "LoadItem";
  const auto& o = json::object(json, record);
  LoadItem item;
  item.span = fromJson<ByteSpan>(json::requiredField(o, "span", record));
  item.isMboxMessage = json::requireBool(o, "isMboxMessage", record);
  item.filename = json::requireString(o, "filename", record);
  // The only field read as optional; none means no limit.
  item.byteLimit = json::optionalInt64(o, "byteLimit", record);
  return item;
}

}  // namespace letterwise
