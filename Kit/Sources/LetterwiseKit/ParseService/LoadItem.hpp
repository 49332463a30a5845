#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/ParseService/ByteSpan.hpp"

namespace letterwise {

// Asks for one message parsed and analysed in full.
struct LoadItem {
  ByteSpan span;
  bool isMboxMessage = false;
  // The last path component of the message's file: recognises the format of a whole file
  // and is handed to the engine, for an mbox message too.
  std::string filename;
  // The largest span that may be loaded; none: no limit.
  std::optional<std::int64_t> byteLimit;

  friend bool operator==(const LoadItem&, const LoadItem&) = default;
};

boost::json::value toJson(const LoadItem& item);
template <>
LoadItem fromJson<LoadItem>(const boost::json::value& json);

}  // namespace letterwise
