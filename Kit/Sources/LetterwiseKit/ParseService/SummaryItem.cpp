#include "LetterwiseKit/ParseService/SummaryItem.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const SummaryItem& item) {
  boost::json::object o;
  o["span"] = toJson(item.span);
  o["isMboxMessage"] = item.isMboxMessage;
  return o;
}

template <>
SummaryItem fromJson<SummaryItem>(const boost::json::value& json) {
  static constexpr std::string_view record = "SummaryItem";
  const auto& o = json::object(json, record);
  SummaryItem item;
  item.span = fromJson<ByteSpan>(json::requiredField(o, "span", record));
  item.isMboxMessage = json::requireBool(o, "isMboxMessage", record);
  return item;
}

}  // namespace letterwise
