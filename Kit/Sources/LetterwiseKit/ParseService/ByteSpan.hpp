#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"

namespace letterwise {

// Where a message lies among the files passed with a parse request: a whole file is offset
// 0 with no length, a message of an mbox file the byte range its scan found.
struct ByteSpan {
  std::int64_t file = 0;  // index into the request's file descriptors
  std::int64_t offset = 0;
  std::optional<std::int64_t> length;  // none: through the end of the file

  friend bool operator==(const ByteSpan&, const ByteSpan&) = default;
};

template <>
struct JsonFieldList<ByteSpan> {
  static constexpr std::string_view name = "ByteSpan";
  static constexpr auto fields = std::tuple{
      jsonField("file", &ByteSpan::file),
      jsonField("offset", &ByteSpan::offset),
      jsonField("length", &ByteSpan::length),
  };
};

boost::json::value toJson(const ByteSpan& span);
template <>
ByteSpan fromJson<ByteSpan>(const boost::json::value& json);

}  // namespace letterwise
