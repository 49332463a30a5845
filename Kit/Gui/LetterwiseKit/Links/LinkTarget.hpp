#pragma once

// A link destination taken from a message is untrusted text. A LinkTarget can only be made from
// text that passes one strict check, so holding one means the destination was vetted: a web
// address with a host, or a mail address, without control characters or the marks that reorder
// text. Nothing here opens anything or touches the network.

#include <boost/json/fwd.hpp>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Json/FromJson.hpp"

namespace letterwise {

class LinkTarget {
 public:
  // The longest destination vetted, in UTF-8 bytes.
  static constexpr std::size_t maxLength = 8192;

  // The vetted target, or nothing for a destination that fails the check.
  static std::optional<LinkTarget> make(std::string_view text);

  // The parsed URL as absolute text, percent-encoded and with its host in ASCII (an
  // internationalised name in its xn-- form); vetting it again gives an equal target.
  const std::string& address() const { return address_; }
  // Lower case: "http", "https" or "mailto".
  const std::string& scheme() const { return scheme_; }
  bool isMail() const { return scheme_ == "mailto"; }
  // The web target's host in lower case, an internationalised name in its xn-- form; none for a
  // mail target.
  const std::optional<std::string>& host() const { return host_; }

  friend bool operator==(const LinkTarget&, const LinkTarget&) = default;

 private:
  LinkTarget() = default;
  std::string address_;
  std::string scheme_;
  std::optional<std::string> host_;
};

// The address of the vetted target, or none: what the message renderer marks as a link.
std::optional<std::string> vettedLinkAddress(std::string_view text);

// The address; reading vets it again and fails for text that does not pass.
boost::json::value toJson(const LinkTarget& target);
template <>
LinkTarget fromJson<LinkTarget>(const boost::json::value& json);

}  // namespace letterwise
