#pragma once

// Strict reading and uniform writing of the fields of our JSON records. Reading fails
// the whole record with one sentence that names the record and the key.

#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {


class JsonError : public Error {
 public:
  explicit JsonError(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
  std::string sentence() const override { return description; }
  std::string description;
};

// Parses JSON text, failing with a JsonError sentence.
boost::json::value parseJson(std::string_view text);
std::string serializeJson(const boost::json::value& json);

namespace json {

// Reading: `record` names the record in the error sentence.
const boost::json::object& object(const boost::json::value& json, std::string_view record);
const boost::json::value* optionalField(const boost::json::object& object, std::string_view key);
const boost::json::value& requiredField(const boost::json::object& object, std::string_view key,
                                        std::string_view record);

[[noreturn]] void fail(std::string_view record, std::string_view key, std::string_view problem);

std::string requireString(const boost::json::object& o, std::string_view key, std::string_view record);
std::optional<std::string> optionalString(const boost::json::object& o, std::string_view key, std::string_view record);
std::int64_t requireInt64(const boost::json::object& o, std::string_view key, std::string_view record);
std::optional<std::int64_t> optionalInt64(const boost::json::object& o, std::string_view key, std::string_view record);
double requireNumber(const boost::json::object& o, std::string_view key, std::string_view record);
std::optional<double> optionalNumber(const boost::json::object& o, std::string_view key, std::string_view record);
bool requireBool(const boost::json::object& o, std::string_view key, std::string_view record);
std::optional<bool> optionalBool(const boost::json::object& o, std::string_view key, std::string_view record);
Bytes requireBytes(const boost::json::object& o, std::string_view key, std::string_view record);
std::optional<Date> optionalDate(const boost::json::object& o, std::string_view key, std::string_view record);
Date requireDate(const boost::json::object& o, std::string_view key, std::string_view record);
const boost::json::array& requireArray(const boost::json::object& o, std::string_view key, std::string_view record);

template <typename T>
std::vector<T> requireList(const boost::json::object& o, std::string_view key, std::string_view record) {
  std::vector<T> items;
  for (const auto& element : requireArray(o, key, record)) items.push_back(fromJson<T>(element));
  return items;
}

template <typename T>
std::optional<T> optionalRecord(const boost::json::object& o, std::string_view key) {
  const auto* field = optionalField(o, key);
  if (!field) return std::nullopt;
  return fromJson<T>(*field);
}

std::vector<std::string> requireStrings(const boost::json::object& o, std::string_view key, std::string_view record);

// A bare JSON string read as a case of E, for enums that stand alone as a JSON value.
template <typename E>
E enumFromValue(const boost::json::value& v, std::string_view record) {
  if (!v.is_string()) fail(record, "", "is not a string");
  std::string_view raw = v.get_string();
  auto value = fromString<E>(raw);
  if (!value) fail(record, "", "has the unknown value \"" + std::string(raw) + "\"");
  return *value;
}

template <typename E>
E requireEnum(const boost::json::object& o, std::string_view key, std::string_view record) {
  std::string raw = requireString(o, key, record);
  auto value = fromString<E>(raw);
  if (!value) fail(record, key, "has the unknown value \"" + raw + "\"");
  return *value;
}

template <typename E>
std::optional<E> optionalEnum(const boost::json::object& o, std::string_view key, std::string_view record) {
  if (!optionalField(o, key)) return std::nullopt;
  return requireEnum<E>(o, key, record);
}

// Writing: absent optionals are left out; lists are always written.
boost::json::value numberValue(double number);
boost::json::value dateValue(Date date);
boost::json::value bytesValue(ByteView bytes);
boost::json::array strings(const std::vector<std::string>& items);

template <typename T>
boost::json::array list(const std::vector<T>& items) {
  boost::json::array out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(toJson(item));
  return out;
}

template <typename T>
void putOptional(boost::json::object& o, std::string_view key, const std::optional<T>& value) {
  if (value) o[key] = boost::json::value_from(*value);
}

template <typename T>
void putOptionalRecord(boost::json::object& o, std::string_view key, const std::optional<T>& value) {
  if (value) o[key] = toJson(*value);
}

inline void putOptionalDate(boost::json::object& o, std::string_view key, const std::optional<Date>& value) {
  if (value) o[key] = dateValue(*value);
}

template <typename E>
boost::json::value enumValue(E value) {
  return boost::json::value(toString(value));
}

}  // namespace json
}  // namespace letterwise
