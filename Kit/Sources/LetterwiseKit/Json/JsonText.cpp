#include "LetterwiseKit/Json/JsonText.hpp"

#include <cmath>
#include <vector>

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise::json {

std::string serializeFinite(const boost::json::value& json) {
  // A walk with its own stack: the depth of a value is not bounded by the call stack.
  std::vector<const boost::json::value*> pending{&json};
  while (!pending.empty()) {
    const boost::json::value* value = pending.back();
    pending.pop_back();
    if (value->is_double() && !std::isfinite(value->get_double()))
      throw JsonError("The JSON text could not be written: a number is not finite.");
    if (value->is_array()) {
      for (const auto& element : value->get_array()) pending.push_back(&element);
    } else if (value->is_object()) {
      for (const auto& entry : value->get_object()) pending.push_back(&entry.value());
    }
  }
  return serializeJson(json);
}

}  // namespace letterwise::json
