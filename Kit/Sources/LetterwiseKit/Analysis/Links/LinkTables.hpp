#pragma once

// The constant host tables behind LinkInspector: URL shorteners, click trackers and the
// mail-security gateways that rewrite links. Lower-case ASCII, looked up exactly; built on
// first use (thread-safe) and only read afterwards.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace letterwise::LinkInspector {

// How a gateway carries the address it wraps.
enum class Wrapping {
  parameter,        // in a query parameter, as is
  encodedParameter, // in a query parameter, with "-" for "%" and "_" for "/"
  embeddedPath,     // in the path, between "/v3/__" and "__;"
  searchRedirect,   // in a query parameter, only under the path "/url"
  hidden,           // nowhere readable
};

struct Gateway {
  std::string_view suffix;     // the host or a parent domain of it
  std::string_view name;       // the service, as shown
  std::string_view parameter;  // the query parameter holding the wrapped address; empty for none
  Wrapping wrapping = Wrapping::parameter;
};

// Tried in this order; the first whose suffix matches the host wins.
const std::array<Gateway, 11>& gateways();

// Host names (or registrable domains) of URL-shortening services.
bool isShortener(std::string_view host);
std::size_t shortenerCount();

// The click-tracking service of a registrable domain.
std::optional<std::string_view> trackerName(std::string_view registrableDomain);
std::size_t trackerCount();
// How many domains the table gives the named service.
std::size_t trackerDomainCount(std::string_view name);

// Services that track only under one path of their domain.
struct TrackerPath {
  std::string_view path;  // a prefix of the link's path
  std::string_view name;
};
std::optional<TrackerPath> trackerPath(std::string_view registrableDomain);

}  // namespace letterwise::LinkInspector
