#pragma once

// Address headers (From, To, Cc, ...) read forgivingly, the way the script engine reads
// them: lists split at commas and semicolons, quoted names, comments, angle addresses,
// groups, addresses found loose in plain text, encoded words in names, and a name that is
// one encoded word hiding a whole "Name <address>".

#include <optional>
#include <vector>

#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

struct NativeAddressEntry {
  std::optional<JSString> address;  // none for a group
  JSString name;                    // a group's display name for a group
  std::optional<std::vector<NativeAddressEntry>> group;

  friend bool operator==(const NativeAddressEntry&, const NativeAddressEntry&) = default;
};

namespace NativeAddressParser {

// Groups nested deeper than this yield nothing; an encoded-word name is re-parsed at most
// this many times in a row.
inline constexpr int maxDepth = 50;
inline constexpr int maxReparse = 40;

std::vector<NativeAddressEntry> parse(JSStringView text, int depth = 0, int reparse = 0);

// The first address-like run in plain text ("mail me at a@b.c now"), with the white space
// around it: start and end positions, or none. Linear in the text.
std::optional<std::pair<std::size_t, std::size_t>> findLooseAddress(JSStringView text);

}  // namespace NativeAddressParser
}  // namespace letterwise
