#include "LetterwiseKit/Json/JsonText.hpp"

#include <boost/json/serializer.hpp>
#include <cmath>
#include <vector>

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise::json {

std::string serializeFinite(const boost::json::value& json) {
  // A walk with its own stack: the depth of a value is not bounded by the call stack. It
  // also guesses the text's length, so that a reply of tens of megabytes is written into
  // one buffer instead of one that doubles again and again.
  std::size_t estimate = 0;
  std::vector<const boost::json::value*> pending{&json};
  while (!pending.empty()) {
    const boost::json::value* value = pending.back();
    pending.pop_back();
    estimate += 24;
    if (value->is_double() && !std::isfinite(value->get_double()))
      throw JsonError("The JSON text could not be written: a number is not finite.");
    if (value->is_string()) estimate += value->get_string().size();
    if (value->is_array()) {
      for (const auto& element : value->get_array()) pending.push_back(&element);
    } else if (value->is_object()) {
      for (const auto& entry : value->get_object()) {
        estimate += entry.key().size();
        pending.push_back(&entry.value());
      }
    }
  }
  std::string text(estimate, '\0');
  std::size_t used = 0;
  boost::json::serializer writer;
  writer.reset(&json);
  // Each pass writes at least one character or grows the buffer; done() ends it.
  while (!writer.done()) {
    if (used == text.size()) text.resize(text.size() * 2 + 64);
    used += writer.read(text.data() + used, text.size() - used).size();
  }
  text.resize(used);
  return text;
}

}  // namespace letterwise::json
