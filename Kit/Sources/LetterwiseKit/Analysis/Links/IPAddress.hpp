#pragma once

// IP literals as mail headers and links write them: strict dotted quads and IPv6 text,
// bracketed address literals, and in links the numeric shorthands of the classic
// inet_aton parser ("0x7f.1", "2130706433") that browsers still honour.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise::IPAddress {

// What an address is for. The raw values are the words shown to the user.
enum class Kind {
  publicAddress,
  privateNetwork,
  loopback,
  linkLocal,
  sharedCGNAT,
  documentation,
  benchmarking,
  multicast,
  reserved,
  unspecified,
};

// One IP literal in its canonical text, with its bytes; exactly one of v4 and v6 is set.
struct Canonical {
  std::string text;
  std::optional<std::array<std::uint8_t, 4>> v4;
  std::optional<std::array<std::uint8_t, 16>> v6;

  bool operator==(const Canonical&) const = default;
};

// A strict IPv4 or IPv6 literal: brackets, the "IPv6:" tag of mail address literals and
// an IPv6 zone index are tolerated; shorthands and leading zeros are not.
std::optional<Canonical> canonical(std::string_view text);

// The canonical text of the IP a URL or address host denotes: bracketed literals and the
// numeric IPv4 shorthands. Unbracketed IPv6 text is no IP host.
std::optional<std::string> parseHost(std::string_view host);

// The kind of a strict literal, or nothing when `canonical` rejects it.
std::optional<Kind> classify(std::string_view text);
Kind classify(const std::array<std::uint8_t, 4>& v4);
Kind classify(const std::array<std::uint8_t, 16>& v6);

}  // namespace letterwise::IPAddress

namespace letterwise {

template <>
struct EnumNames<IPAddress::Kind> {
  static constexpr std::array<std::pair<IPAddress::Kind, std::string_view>, 10> table{{
      {IPAddress::Kind::publicAddress, "public"},
      {IPAddress::Kind::privateNetwork, "private network"},
      {IPAddress::Kind::loopback, "loopback"},
      {IPAddress::Kind::linkLocal, "link-local"},
      {IPAddress::Kind::sharedCGNAT, "carrier-grade NAT (shared)"},
      {IPAddress::Kind::documentation, "documentation range"},
      {IPAddress::Kind::benchmarking, "benchmarking range"},
      {IPAddress::Kind::multicast, "multicast"},
      {IPAddress::Kind::reserved, "reserved"},
      {IPAddress::Kind::unspecified, "unspecified"},
  }};
};

boost::json::value toJson(IPAddress::Kind kind);
template <>
IPAddress::Kind fromJson<IPAddress::Kind>(const boost::json::value& json);

}  // namespace letterwise
