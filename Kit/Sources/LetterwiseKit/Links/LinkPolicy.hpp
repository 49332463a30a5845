#pragma once

// The one setting about links, and only an administrator can set it: forced
// "DisableLinkOpening" forbids opening links from messages; copying stays.

#include <boost/json/fwd.hpp>
#include <string_view>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"

namespace letterwise {

struct LinkPolicy {
  static constexpr std::string_view key = "DisableLinkOpening";
  static constexpr std::string_view domain = "app.letterwise.mac";

  bool openingDisabled = false;

  // Read afresh on every call. A forced Boolean counts, and a forced number by its truth; any
  // other forced value, such as the text "true", and a user's own setting do not.
  static LinkPolicy managed(const ManagedPreferenceReader& reader);

  friend bool operator==(const LinkPolicy&, const LinkPolicy&) = default;
};

template <>
struct JsonFieldList<LinkPolicy> {
  static constexpr std::string_view name = "LinkPolicy";
  static constexpr auto fields = std::tuple{jsonField("openingDisabled", &LinkPolicy::openingDisabled)};
};

boost::json::value toJson(const LinkPolicy& policy);
template <>
LinkPolicy fromJson<LinkPolicy>(const boost::json::value& json);

}  // namespace letterwise
