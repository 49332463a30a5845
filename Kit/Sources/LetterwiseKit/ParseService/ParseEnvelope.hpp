#pragma once

#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <tuple>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/ParseService/ParseRequest.hpp"

namespace letterwise {

// One request to the parse service, with the time the service allows itself for it.
struct ParseEnvelope {
  // Past this the service ends its own process; zero or less arms no watchdog.
  double watchdogSeconds = 0;
  ParseRequest request;

  friend bool operator==(const ParseEnvelope&, const ParseEnvelope&) = default;
};

template <>
struct JsonFieldList<ParseEnvelope> {
  static constexpr std::string_view name = "ParseEnvelope";
  static constexpr auto fields = std::tuple{
      jsonField("watchdogSeconds", &ParseEnvelope::watchdogSeconds, json::wholeNumber),
      jsonField("request", &ParseEnvelope::request),
  };
};

boost::json::value toJson(const ParseEnvelope& envelope);
template <>
ParseEnvelope fromJson<ParseEnvelope>(const boost::json::value& json);

// The UTF-8 JSON text that crosses to the service. Writing fails with a JsonError on a
// non-finite number, reading on text that is not JSON or does not fit.
std::string encodeParseEnvelope(const ParseEnvelope& envelope);
ParseEnvelope decodeParseEnvelope(std::string_view text);

}  // namespace letterwise
