#pragma once

// A record's JSON text written in pieces while the record is walked: the same text as
// serializeJson(toJson(record)), without the JSON tree or the whole text in memory. A
// message's attachments make each of those as large as the file, and Base64 a third larger.
// Records with a field list, lists, strings and bytes are walked here; every other value (a
// number, a date, an enum, a record written by hand) is small and goes through its own toJson.

#include <boost/json/value.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/OptionalText.hpp"
#include "LetterwiseKit/Model/SharedBytes.hpp"

namespace letterwise::json {

class TextWriter {
 public:
  explicit TextWriter(std::ostream& out);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // One character as it stands: a bracket, a brace, a comma, a colon or a quote.
  void put(char c);
  // Quoted and escaped as the serializer escapes.
  void string(std::string_view text);
  // A record's key: the string, then the colon.
  void key(std::string_view text);
  // The same for a key that needsNoEscape has let through.
  void plainKey(std::string_view text);
  // Text that is JSON as it stands: a number or a literal.
  void raw(std::string_view text);
  // Padded standard Base64, quoted.
  void base64(ByteView bytes);
  void value(const boost::json::value& json);
  // Hands what is buffered to the stream.
  void flush();

 private:
  void serialize(auto& serializer);
  // Writes the quoted text and then `after` (if not zero) when the text fits the buffer even
  // with every byte escaped; false, having written nothing, when it may not fit.
  bool quotedInBuffer(std::string_view text, char after);

  // Never filled before use: a small message writes a page or two of it, and filling the
  // whole would make the process take in every page of it first.
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
    char* data() { return bytes.get(); }
    std::size_t size() const { return length; }
    char& operator[](std::size_t at) { return bytes[at]; }
  };

  std::ostream& out_;
  Buffer buffer_;
  std::size_t used_ = 0;
};

inline void write(TextWriter& out, const std::string& text) { out.string(text); }
inline void write(TextWriter& out, const Bytes& bytes) { out.base64(bytes); }
inline void write(TextWriter& out, const SharedBytes& bytes) { out.base64(bytes); }
// Numbers, flags and enum cases are written without a JSON value in between: a message's
// attachments have several each, and hundreds of thousands of attachments make them add up.
void write(TextWriter& out, bool flag);
void write(TextWriter& out, std::int64_t number);
inline void write(TextWriter& out, std::int32_t number) { write(out, static_cast<std::int64_t>(number)); }
template <NamedEnum E>
void write(TextWriter& out, const E& value) {
  out.string(toString(value));
}

// Whether a key is written as it stands between its quotes: printable ASCII other than the
// quote and the backslash.
constexpr bool needsNoEscape(std::string_view key) {
  for (char c : key)
    if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
  return true;
}

template <typename T>
void write(TextWriter& out, const std::vector<T>& items);
template <HasJsonFieldList Record>
void write(TextWriter& out, const Record& record);

// Anything else is small enough to make as a JSON value first.
template <typename T>
void write(TextWriter& out, const T& value) {
  out.value(valueOf(value));
}

template <typename T>
void write(TextWriter& out, const std::vector<T>& items) {
  out.put('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.put(',');
    first = false;
    write(out, item);
  }
  out.put(']');
}

// One field: its key and value, after a comma unless it is the first written; an absent
// optional writes nothing, as putField leaves it out.
template <typename T, typename Kind>
void writeField(TextWriter& out, bool& first, std::string_view key, const T& value, Kind kind) {
  if (!first) out.put(',');
  first = false;
  out.plainKey(key);
  if constexpr (std::is_same_v<Kind, ByType>)
    write(out, value);
  else
    out.value(valueOf(value, kind));
}

template <typename T, typename Kind>
void writeField(TextWriter& out, bool& first, std::string_view key, const std::optional<T>& value, Kind kind) {
  if (value) writeField(out, first, key, *value, kind);
}

template <typename Kind>
void writeField(TextWriter& out, bool& first, std::string_view key, const OptionalText& value, Kind kind) {
  if (value) writeField(out, first, key, *value, kind);
}

template <HasJsonFieldList Record>
void write(TextWriter& out, const Record& record) {
  static_assert(
      std::apply([](const auto&... field) { return (needsNoEscape(field.key) && ...); }, JsonFieldList<Record>::fields),
      "a key the writer would have to escape");
  out.put('{');
  bool first = true;
  std::apply([&](const auto&... field) { (writeField(out, first, field.key, record.*field.member, field.kind), ...); },
             JsonFieldList<Record>::fields);
  out.put('}');
}

// The whole text of a value, handed to the stream in pieces.
template <typename T>
void writeText(std::ostream& stream, const T& value) {
  TextWriter out(stream);
  write(out, value);
  out.flush();
}

}  // namespace letterwise::json
