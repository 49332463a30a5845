/*
 * Turns JSON text into a tree and back, and converts single values between that tree and C++
 * types. Reading goes through the readValue overloads, picked by their As tag, which check the
 * stored type before taking the value and otherwise end in fail, which throws a JsonError. The
 * narrower readers build on the wider ones: 32-bit integers on 64-bit ones, dates on doubles.
 * Writing goes through valueOf, with numberValue choosing between integer and floating form.
 */
#include "LetterwiseKit/Json/JsonFields.hpp"

#include <cmath>

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise {

boost::json::value parseJson(std::string_view text, boost::json::storage_ptr storage) {
  boost::system::error_code error;
  // The overload taking an error code reports bad syntax through it, so callers see a JsonError
  // instead of a Boost exception.
  boost::json::value json = boost::json::parse(text, error, std::move(storage));
  if (error) throw JsonError("The JSON text could not be read: " + error.message() + ".");
  return json;
}

std::string serializeJson(const boost::json::value& json) { return boost::json::serialize(json); }

namespace json {

// With record X, key "at" and problem "is missing" the sentence is: The JSON of X: "at" is
// missing. Without a key it reads: The JSON of X is not an object. Problems are therefore passed
// without a closing full stop.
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
  // Points into the object itself, so it holds only while that object lives and is not changed.
  return &it->value();
}

const boost::json::value& requiredField(const boost::json::object& o, Place place) {
  const auto* field = optionalField(o, place.key);
  // A field that is present but null also ends here, since optionalField treats it as absent.
  if (!field) fail(place, "is missing");
  return *field;
}

boost::json::value valueOf(const std::string& text) { return boost::json::value(text); }
boost::json::value valueOf(bool flag) { return boost::json::value(flag); }
boost::json::value valueOf(std::int64_t number) { return boost::json::value(number); }
boost::json::value valueOf(double number) { return boost::json::value(number); }
boost::json::value numberValue(double number) {
  constexpr double exactIntegers = 9007199254740992.0;  // 2^53
  // 60.0 becomes 60 and 0.5 stays a double. The bound also keeps infinity, which equals its own
  // truncation, away from the cast; NaN already fails the first comparison.
  if (std::trunc(number) == number && std::fabs(number) <= exactIntegers)
    return boost::json::value(static_cast<std::int64_t>(number));
  return boost::json::value(number);
}

boost::json::value valueOf(Date date) { return numberValue(date.referenceSeconds()); }
// Encoded in place: pictures in a reply run to tens of megabytes.
boost::json::value valueOf(ByteView bytes) {
  boost::json::string text;
  // The size must be set before encoding, as base64EncodeInto writes through a bare pointer
  // without a bound: 4 bytes need 8 characters.
  text.resize(base64Length(bytes.size()));
  base64EncodeInto(bytes, text.data());
  return text;
}

std::string readValue(const boost::json::value& v, As<std::string>, Place place) {
  if (!v.is_string()) fail(place, "is not a string");
  return std::string(v.get_string());
}

bool readValue(const boost::json::value& v, As<bool>, Place place) {
  if (!v.is_bool()) fail(place, "is not a boolean");
  return v.get_bool();
}

std::int64_t readValue(const boost::json::value& v, As<std::int64_t>, Place place) {
  if (v.is_int64()) return v.get_int64();
  if (v.is_uint64()) {
    // Unsigned storage alone is no error; only a value above INT64_MAX cannot be returned.
    if (v.get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) fail(place, "is too large");
    return static_cast<std::int64_t>(v.get_uint64());
  }
  // The limit of 9.2e18 lies just under 2^63, so the cast cannot overflow; larger doubles,
  // fractions and non-finite values fall through to the failure below.
  if (v.is_double()) {
    double d = v.get_double();
    // An integral number written with a fraction part (3.0) is still an integer.
    if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
  }
  fail(place, "is not an integer");
}

std::int32_t readValue(const boost::json::value& v, As<std::int32_t>, Place place) {
  std::int64_t number = readValue(v, As<std::int64_t>{}, place);
  // Checked at 64 bits before narrowing, so 2147483648 fails instead of wrapping to a negative
  // number.
  if (number < INT32_MIN || number > INT32_MAX) fail(place, "is out of range");
  return static_cast<std::int32_t>(number);
}

double readValue(const boost::json::value& v, As<double>, Place place) {
  if (v.is_double()) {
    // JSON writes no infinity and no NaN, but the parser makes them of a number whose
    // exponent runs past a double's ("1E400", "0E999999"): a watchdog of NaN seconds would
    // never fire.
    if (!std::isfinite(v.get_double())) fail(place, "is not a finite number");
    return v.get_double();
  }
  // Integers must be accepted here, because numberValue writes whole doubles that way; beyond 2^53
  // the conversion may round.
  if (v.is_int64()) return static_cast<double>(v.get_int64());
  if (v.is_uint64()) return static_cast<double>(v.get_uint64());
  fail(place, "is not a number");
}

Date readValue(const boost::json::value& v, As<Date>, Place place) {
  // Counterpart of valueOf(Date): both must use the same reference point, or dates shift on a
  // round trip.
  return Date::fromReferenceSeconds(readValue(v, As<double>{}, place));
}

Bytes readValue(const boost::json::value& v, As<Bytes>, Place place) {
  if (!v.is_string()) fail(place, "is not a string");
  auto bytes = base64DecodeStrict(v.get_string());
  if (!bytes) fail(place, "is not Base64");
  return std::move(*bytes);
}

}  // namespace json
}  // namespace letterwise
