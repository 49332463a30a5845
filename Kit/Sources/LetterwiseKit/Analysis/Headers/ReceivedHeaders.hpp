#pragma once

// Received headers: each server that handled a message put one on top. One header yields
// the few facts the route view needs; numbering, address kinds and delays between hops are
// the analyzer's, which sees all the headers.

#include <array>
#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Date.hpp"

namespace letterwise {

struct Hop {
  std::int64_t number = 0;             // 1 is the bottom-most (oldest) header
  std::optional<std::string> from;     // the from clause, comments kept, white space collapsed
  std::optional<std::string> by;       // the receiving server's name
  std::optional<std::string> with;     // the protocol, without comments
  std::optional<std::string> ip;       // canonical text of the sending address
  std::optional<IPAddress::Kind> ipKind;
  std::optional<Date> timestamp;
  std::optional<std::string> rawTimestamp;
  std::optional<double> delay;         // seconds since the previous hop

  friend bool operator==(const Hop&, const Hop&) = default;
};

template <>
struct JsonFieldList<Hop> {
  using R = Hop;
  static constexpr std::string_view name = "Hop";
  static constexpr auto fields = std::tuple{
      jsonField("number", &R::number),
      jsonField("from", &R::from),
      jsonField("by", &R::by),
      jsonField("with", &R::with),
      jsonField("ip", &R::ip),
      jsonField("ipKind", &R::ipKind),
      jsonField("timestamp", &R::timestamp),
      jsonField("rawTimestamp", &R::rawTimestamp),
      jsonField("delay", &R::delay),
  };
};

boost::json::value toJson(const Hop& hop);
template <> Hop fromJson<Hop>(const boost::json::value&);

namespace ReceivedParser {

// Compared in lower case.
inline constexpr std::array<std::string_view, 6> keywords{"from", "by", "via", "with", "id", "for"};

struct Result {
  std::optional<std::string> from;
  std::optional<std::string> by;
  std::optional<std::string> with;
  std::optional<std::string> ip;
  std::optional<std::string> rawDate;  // as written after the last top-level semicolon
  std::optional<Date> date;

  friend bool operator==(const Result&, const Result&) = default;
};

// Never fails: a header without keywords gives no clauses, one without a top-level
// semicolon no date.
Result parse(std::string_view value);

// The byte offset of the last ";" outside parentheses (quotes and brackets do not hide it).
std::optional<std::size_t> lastTopLevelSemicolon(std::string_view text);

// The text before the first space, or all of it.
std::string firstWord(std::string_view text);

// The sending address of a from clause: a bracketed literal first, else the first
// address-like word; in canonical text.
std::optional<std::string> ipAddress(std::string_view fromClause);

}  // namespace ReceivedParser
}  // namespace letterwise
