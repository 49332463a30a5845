#include "LetterwiseKit/Json/JsonFields.hpp"

#include <cmath>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise {

boost::json::value parseJson(std::string_view text) {
  boost::system::error_code error;
  boost::json::value json = boost::json::parse(text, error);
  if (error) throw JsonError("The JSON text could not be read: " + error.message() + ".");
  return json;
}

std::string serializeJson(const boost::json::value& json) { return boost::json::serialize(json); }

namespace json {

void fail(std::string_view record, std::string_view key, std::string_view problem) {
  std::string sentence = "The JSON of ";
  sentence += record;
  if (!key.empty()) {
    sentence += ": \"";
    sentence += key;
    sentence += "\" ";
  } else {
    sentence += " ";
  }
  sentence += problem;
  sentence += ".";
  throw JsonError(sentence);
}

const boost::json::object& object(const boost::json::value& json, std::string_view record) {
  if (!json.is_object()) fail(record, "", "is not an object");
  return json.get_object();
}

const boost::json::value* optionalField(const boost::json::object& o, std::string_view key) {
  auto it = o.find(key);
  if (it == o.end() || it->value().is_null()) return nullptr;
  return &it->value();
}

const boost::json::value& requiredField(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto* field = optionalField(o, key);
  if (!field) fail(record, key, "is missing");
  return *field;
}

namespace {

std::string stringOf(const boost::json::value& v, std::string_view key, std::string_view record) {
  if (!v.is_string()) fail(record, key, "is not a string");
  return std::string(v.get_string());
}

std::int64_t int64Of(const boost::json::value& v, std::string_view key, std::string_view record) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) {
    if (v.get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) fail(record, key, "is too large");
    return static_cast<std::int64_t>(v.get_uint64());
  }
  if (v.is_double()) {
    double d = v.get_double();
    // An integral number written with a fraction part (3.0) is still an integer.
    if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail(record, key, "is not an integer");
}

double numberOf(const boost::json::value& v, std::string_view key, std::string_view record) {
  if (v.is_double()) return v.get_double();
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  fail(record, key, "is not a number");
}

bool boolOf(const boost::json::value& v, std::string_view key, std::string_view record) {
  if (!v.is_bool()) fail(record, key, "is not a boolean");
  return v.get_bool();
}

}  // namespace

std::string requireString(const boost::json::object& o, std::string_view key, std::string_view record) {
  return stringOf(requiredField(o, key, record), key, record);
}

std::optional<std::string> optionalString(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto* f = optionalField(o, key);
  if (!f) return std::nullopt;
  return stringOf(*f, key, record);
}

std::int64_t requireInt64(const boost::json::object& o, std::string_view key, std::string_view record) {
  return int64Of(requiredField(o, key, record), key, record);
}

std::optional<std::int64_t> optionalInt64(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto* f = optionalField(o, key);
  if (!f) return std::nullopt;
  return int64Of(*f, key, record);
}

double requireNumber(const boost::json::object& o, std::string_view key, std::string_view record) {
  return numberOf(requiredField(o, key, record), key, record);
}

std::optional<double> optionalNumber(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto* f = optionalField(o, key);
  if (!f) return std::nullopt;
  return numberOf(*f, key, record);
}

bool requireBool(const boost::json::object& o, std::string_view key, std::string_view record) {
  return boolOf(requiredField(o, key, record), key, record);
}

std::optional<bool> optionalBool(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto* f = optionalField(o, key);
  if (!f) return std::nullopt;
  return boolOf(*f, key, record);
}

Bytes requireBytes(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto& text = requiredField(o, key, record);
  if (!text.is_string()) fail(record, key, "is not a string");
  auto bytes = base64DecodeStrict(text.get_string());
  if (!bytes) fail(record, key, "is not Base64");
  return std::move(*bytes);
}

std::optional<Date> optionalDate(const boost::json::object& o, std::string_view key, std::string_view record) {
  auto seconds = optionalNumber(o, key, record);
  if (!seconds) return std::nullopt;
  return Date::fromReferenceSeconds(*seconds);
}

Date requireDate(const boost::json::object& o, std::string_view key, std::string_view record) {
  return Date::fromReferenceSeconds(requireNumber(o, key, record));
}

const boost::json::array& requireArray(const boost::json::object& o, std::string_view key, std::string_view record) {
  const auto& f = requiredField(o, key, record);
  if (!f.is_array()) fail(record, key, "is not a list");
  return f.get_array();
}

std::vector<std::string> requireStrings(const boost::json::object& o, std::string_view key, std::string_view record) {
  std::vector<std::string> items;
  for (const auto& element : requireArray(o, key, record)) items.push_back(stringOf(element, key, record));
  return items;
}

boost::json::value numberValue(double number) {
  // Whole numbers read as integers (10, not 1E1) wherever a double holds them exactly.
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  if (std::trunc(number) == number && std::fabs(number) <= exactIntegers)
    return boost::json::value(static_cast<std::int64_t>(number));
  return boost::json::value(number);
}

boost::json::value dateValue(Date date) { return numberValue(date.referenceSeconds()); }

boost::json::value bytesValue(ByteView bytes) {
  boost::json::string text;
  text.resize(base64Length(bytes.size()));
  base64EncodeInto(bytes, text.data());
  return text;
}

boost::json::array strings(const std::vector<std::string>& items) {
  boost::json::array out;
  out.reserve(items.size());
  for (const auto& item : items) out.emplace_back(item);
  return out;
}

}  // namespace json
}  // namespace letterwise
