#pragma once

// Strict reading and uniform writing of our JSON records through their field lists. Reading
// fails the whole record with one sentence that names the record and the key.

#include <boost/json.hpp>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Error.hpp"
#include "LetterwiseKit/Model/OptionalText.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"

namespace letterwise {

class JsonError : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

// Parses JSON text, failing with a JsonError sentence; the tree's memory comes from `storage`
// (a value read once and dropped can take it from one arena freed at once).
boost::json::value parseJson(std::string_view text, boost::json::storage_ptr storage = {});
std::string serializeJson(const boost::json::value& json);

namespace json {

// Where a value stands, for the error sentence: the record and its key ("" for a bare value).
struct Place {
  std::string_view record;
  std::string_view key;
};

[[noreturn]] void fail(std::string_view record, std::string_view key, std::string_view problem);
[[noreturn]] inline void fail(Place place, std::string_view problem) { fail(place.record, place.key, problem); }

const boost::json::object& object(const boost::json::value& json, std::string_view record);
// A present, non-null field, or nullptr: null counts as absent.
const boost::json::value* optionalField(const boost::json::object& object, std::string_view key);
const boost::json::value& requiredField(const boost::json::object& object, Place place);

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires { EnumNames<E>::table; };

// A nested record: a class with its own toJson and fromJson.
template <typename T>
concept NestedRecord = std::is_class_v<T> && requires(const T& record) { toJson(record); };

// Whole numbers as integers (10, not 1E1) wherever a double holds them exactly.
boost::json::value numberValue(double number);

// Writing one value. Lists are always written; absent optionals are left out by putField.
boost::json::value valueOf(const std::string& text);
boost::json::value valueOf(bool flag);
boost::json::value valueOf(std::int64_t number);
inline boost::json::value valueOf(std::int32_t number) { return valueOf(static_cast<std::int64_t>(number)); }
boost::json::value valueOf(double number);
boost::json::value valueOf(Date date);  // seconds since 2001-01-01, whole ones as integers
boost::json::value valueOf(ByteView bytes);  // padded standard Base64
inline boost::json::value valueOf(const Bytes& bytes) { return valueOf(ByteView(bytes)); }
inline boost::json::value valueOf(const SharedBytes& bytes) { return valueOf(ByteView(bytes)); }

template <NamedEnum E>
boost::json::value valueOf(E value) {
  return boost::json::value(toString(value));
}

template <NestedRecord T>
boost::json::value valueOf(const T& record) {
  return toJson(record);
}

template <typename T>
boost::json::value valueOf(const std::vector<T>& items) {
  boost::json::array out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(valueOf(item));
  return out;
}

// Reading one value as T; the tag picks the overload by the type wanted.
template <typename T>
struct As {};

std::string readValue(const boost::json::value& v, As<std::string>, Place place);
bool readValue(const boost::json::value& v, As<bool>, Place place);
std::int64_t readValue(const boost::json::value& v, As<std::int64_t>, Place place);
std::int32_t readValue(const boost::json::value& v, As<std::int32_t>, Place place);
double readValue(const boost::json::value& v, As<double>, Place place);
Date readValue(const boost::json::value& v, As<Date>, Place place);
Bytes readValue(const boost::json::value& v, As<Bytes>, Place place);
inline SharedBytes readValue(const boost::json::value& v, As<SharedBytes>, Place place) {
  return readValue(v, As<Bytes>{}, place);
}

template <NamedEnum E>
E readValue(const boost::json::value& v, As<E>, Place place) {
  std::string raw = readValue(v, As<std::string>{}, place);
  auto value = fromString<E>(raw);
  if (!value) fail(place, "has the unknown value \"" + raw + "\"");
  return *value;
}

// A nested record names itself in its own sentences.
template <NestedRecord T>
T readValue(const boost::json::value& v, As<T>, Place) {
  return fromJson<T>(v);
}

template <typename T>
std::vector<T> readValue(const boost::json::value& v, As<std::vector<T>>, Place place) {
  if (!v.is_array()) fail(place, "is not a list");
  std::vector<T> items;
  items.reserve(v.get_array().size());
  for (const auto& element : v.get_array()) items.push_back(readValue(element, As<T>{}, place));
  return items;
}

// A value in the kind its field gives it.
template <typename T>
boost::json::value valueOf(const T& value, ByType) {
  return valueOf(value);
}
inline boost::json::value valueOf(double number, WholeNumber) { return numberValue(number); }
inline boost::json::value valueOf(Date date, UnixDate) { return numberValue(date.secondsSince1970); }

template <typename T>
T readValue(const boost::json::value& v, As<T>, Place place, ByType) {
  return readValue(v, As<T>{}, place);
}
inline double readValue(const boost::json::value& v, As<double>, Place place, WholeNumber) {
  return readValue(v, As<double>{}, place);
}
inline Date readValue(const boost::json::value& v, As<Date>, Place place, UnixDate) {
  return Date::fromUnixSeconds(readValue(v, As<double>{}, place));
}

// A bare JSON string read as a case of E, for enums that stand alone as a JSON value.
template <NamedEnum E>
E enumFromValue(const boost::json::value& v, std::string_view record) {
  return readValue(v, As<E>{}, Place{record, ""});
}

// One field of a record, by key.
template <typename T, typename Kind = ByType>
void putField(boost::json::object& o, std::string_view key, const T& value, Kind kind = {}) {
  o[key] = valueOf(value, kind);
}

template <typename T, typename Kind = ByType>
void putField(boost::json::object& o, std::string_view key, const std::optional<T>& value, Kind kind = {}) {
  if (value) o[key] = valueOf(*value, kind);
}

template <typename Kind = ByType>
void putField(boost::json::object& o, std::string_view key, const OptionalText& value, Kind kind = {}) {
  if (value) o[key] = valueOf(*value, kind);
}

template <typename T, typename Kind = ByType>
void readField(const boost::json::object& o, Place place, T& member, Kind kind = {}) {
  member = readValue(requiredField(o, place), As<T>{}, place, kind);
}

template <typename T, typename Kind = ByType>
void readField(const boost::json::object& o, Place place, std::optional<T>& member, Kind kind = {}) {
  const auto* field = optionalField(o, place.key);
  if (field)
    member = readValue(*field, As<T>{}, place, kind);
  else
    member.reset();
}

template <typename Kind = ByType>
void readField(const boost::json::object& o, Place place, OptionalText& member, Kind kind = {}) {
  const auto* field = optionalField(o, place.key);
  if (field)
    member = readValue(*field, As<std::string>{}, place, kind);
  else
    member.reset();
}

// A whole record through its field list.
template <HasJsonFieldList Record>
boost::json::object writeFields(const Record& record) {
  boost::json::object o;
  std::apply([&](const auto&... field) { (putField(o, field.key, record.*field.member, field.kind), ...); },
             JsonFieldList<Record>::fields);
  return o;
}

// Fills `record` from the JSON, starting from the given value (for records without a default).
template <HasJsonFieldList Record>
Record readFields(const boost::json::value& v, Record record) {
  constexpr std::string_view name = JsonFieldList<Record>::name;
  const auto& o = object(v, name);
  std::apply([&](const auto&... field) { (readField(o, Place{name, field.key}, record.*field.member, field.kind), ...); },
             JsonFieldList<Record>::fields);
  return record;
}

template <HasJsonFieldList Record>
Record readFields(const boost::json::value& v) {
  return readFields(v, Record{});
}

// For JSON that is not a plain field list, by key.
inline const boost::json::value& requiredField(const boost::json::object& o, std::string_view key,
                                               std::string_view record) {
  return requiredField(o, Place{record, key});
}

template <typename T>
T require(const boost::json::object& o, std::string_view key, std::string_view record) {
  T value;
  readField(o, Place{record, key}, value);
  return value;
}

inline std::string requireString(const boost::json::object& o, std::string_view key, std::string_view record) {
  return require<std::string>(o, key, record);
}
inline std::int64_t requireInt64(const boost::json::object& o, std::string_view key, std::string_view record) {
  return require<std::int64_t>(o, key, record);
}
inline double requireNumber(const boost::json::object& o, std::string_view key, std::string_view record) {
  return require<double>(o, key, record);
}
inline bool requireBool(const boost::json::object& o, std::string_view key, std::string_view record) {
  return require<bool>(o, key, record);
}
inline std::optional<std::int64_t> optionalInt64(const boost::json::object& o, std::string_view key,
                                                 std::string_view record) {
  return require<std::optional<std::int64_t>>(o, key, record);
}

template <typename T>
void putOptional(boost::json::object& o, std::string_view key, const std::optional<T>& value) {
  putField(o, key, value);
}

template <typename T>
boost::json::value list(const std::vector<T>& items) {
  return valueOf(items);
}

}  // namespace json
}  // namespace letterwise
