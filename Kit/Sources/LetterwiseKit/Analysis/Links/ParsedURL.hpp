#pragma once

// A tolerant splitter for the addresses links carry. It never fails and never rejects: it
// takes apart what a browser would make of the text just far enough to judge where the
// link leads (scheme, host, path, query), and no further.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise::LinkInspector {

struct ParsedURL {
  std::string scheme;               // lower-case, or empty
  std::optional<std::string> host;  // normalised; the brackets of an IP literal stay
  std::map<std::string, std::string, std::less<>> query;  // lower-case keys, decoded values, first one wins
  std::string path;

  friend bool operator==(const ParsedURL&, const ParsedURL&) = default;
};

ParsedURL parse(std::string_view address);

}  // namespace letterwise::LinkInspector
