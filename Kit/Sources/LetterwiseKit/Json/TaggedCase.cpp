/*
 * Reads and builds the one-key objects that carry a variant's case. A reader first asks caseKey
 * which case is present, then passes that key to caseValue or optionalCaseValue, which both reach
 * the inner object through caseObject; tagged and taggedWithoutValue build the same shape for
 * writing.
 */
#include "LetterwiseKit/Json/TaggedCase.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise::json {
namespace {

constexpr std::string_view valueKey = "_0";

const boost::json::object& caseObject(const boost::json::value& json, std::string_view key, std::string_view record) {
  const auto& outer = object(json, record);
  const auto& inner = requiredField(outer, key, record);
  if (!inner.is_object()) fail(record, key, "is not an object");
  return inner.get_object();
}

}  // namespace

std::string_view caseKey(const boost::json::value& json, std::span<const std::string_view> cases,
                         std::string_view record) {
  const auto& o = object(json, record);
  std::string_view found;
  int count = 0;
  // Counts matches among `cases`, not the object's own keys: with cases "a" and "b",
  // {"a":{},"x":1} counts 1 and passes, while {"a":{},"b":{}} counts 2 and fails.
  for (std::string_view name : cases) {
    if (!o.contains(name)) continue;
    found = name;
    ++count;
  }
  if (count != 1) throw JsonError("Invalid number of keys found, expected one.");
  // This view points into the text of `cases`, not into `json`, so it does not depend on the
  // JSON's lifetime.
  return found;
}

const boost::json::value& caseValue(const boost::json::value& json, std::string_view key, std::string_view record) {
  const auto* value = optionalField(caseObject(json, key, record), valueKey);
  if (!value) fail(record, std::string(key) + "._0", "is missing");
  return *value;
}

const boost::json::value* optionalCaseValue(const boost::json::value& json, std::string_view key,
                                            std::string_view record) {
  return optionalField(caseObject(json, key, record), valueKey);
}

boost::json::value tagged(std::string_view key, boost::json::value value) {
  boost::json::object inner;
  inner[valueKey] = std::move(value);
  boost::json::object outer;
  outer[key] = std::move(inner);
  return outer;
}

boost::json::value taggedWithoutValue(std::string_view key) {
  boost::json::object outer;
  outer[key] = boost::json::object();
  return outer;
}

}  // namespace letterwise::json
