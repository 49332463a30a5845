#include "LetterwiseKit/ParseService/PreviewItem.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const PreviewItem& item) {
  boost::json::object o;
  o["span"] = toJson(item.span);
  o["isMboxMessage"] = item.isMboxMessage;
  return o;
}

template <>
PreviewItem fromJson<PreviewItem>(const boost::json::value& json) {
  static constexpr std::string_view record = "PreviewItem";
  const auto& o = json::object(json, record);
  PreviewItem item;
  item.span = fromJson<ByteSpan>(json::requiredField(o, "span", record));
  item.isMboxMessage = json::requireBool(o, "isMboxMessage", record);
  return item;
}

}  // namespace letterwise
