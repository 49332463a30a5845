#pragma once

// Authentication-Results headers (RFC 8601), their ARC form and the copy that some
// gateways keep, read tolerantly into records of method results.

#include <array>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"

namespace letterwise {

struct AuthResult {
  struct Property {
    std::string key;  // case as written
    std::string value;

    friend bool operator==(const Property&, const Property&) = default;
  };

  std::string method;  // lowercased, without a version suffix: spf, dkim, dmarc, arc
  std::string result;  // lowercased; may be empty
  std::vector<Property> properties;

  // The value of the first property whose key, lowercased, equals `key` (given lowercase).
  std::optional<std::string> property(std::string_view key) const;

  // Properties compare as their "key=value" texts.
  friend bool operator==(const AuthResult& a, const AuthResult& b);
};

struct AuthRecord {
  std::string headerName;  // as spelled in the message
  std::int64_t headerIndex = 0;
  std::optional<std::string> authservID;
  std::optional<std::int64_t> arcInstance;
  std::vector<AuthResult> results;  // at most 64
  std::string raw;

  bool isARC() const;
  bool isPlainAuthenticationResults() const;

  friend bool operator==(const AuthRecord&, const AuthRecord&) = default;
};

namespace AuthenticationParser {

// The lowercase names of the headers that parse() reads.
inline constexpr std::array<std::string_view, 3> headerNames{
    "authentication-results", "arc-authentication-results", "authentication-results-original"};

bool isAuthenticationHeader(std::string_view name);

// Never fails: malformed parts are skipped, at most 64 method parts and 32 property tokens
// per part are read.
AuthRecord parse(std::string_view name, std::string_view value, std::int64_t index);

}  // namespace AuthenticationParser

template <>
struct JsonFieldList<AuthResult::Property> {
  using R = AuthResult::Property;
  static constexpr std::string_view name = "AuthResult.Property";
  static constexpr auto fields = std::tuple{jsonField("key", &R::key), jsonField("value", &R::value)};
};

template <>
struct JsonFieldList<AuthResult> {
  using R = AuthResult;
  static constexpr std::string_view name = "AuthResult";
  static constexpr auto fields = std::tuple{
      jsonField("method", &R::method),
      jsonField("result", &R::result),
      jsonField("properties", &R::properties),
  };
};

template <>
struct JsonFieldList<AuthRecord> {
  using R = AuthRecord;
  static constexpr std::string_view name = "AuthRecord";
  static constexpr auto fields = std::tuple{
      jsonField("headerName", &R::headerName),
      jsonField("headerIndex", &R::headerIndex),
      jsonField("authservID", &R::authservID),
      jsonField("arcInstance", &R::arcInstance),
      jsonField("results", &R::results),
      jsonField("raw", &R::raw),
  };
};

boost::json::value toJson(const AuthResult::Property& property);
boost::json::value toJson(const AuthResult& result);
boost::json::value toJson(const AuthRecord& record);

template <> AuthResult::Property fromJson<AuthResult::Property>(const boost::json::value&);
template <> AuthResult fromJson<AuthResult>(const boost::json::value&);
template <> AuthRecord fromJson<AuthRecord>(const boost::json::value&);

}  // namespace letterwise
