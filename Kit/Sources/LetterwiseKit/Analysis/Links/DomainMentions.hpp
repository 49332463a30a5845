#pragma once

// Domain names written in free text (display names, link texts), so that a name saying
// "paypal.com" can be held against the address or link it stands for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise::Domains {

struct Mention {
  std::string text;  // the token as it was given, untrimmed
  std::string host;  // the host found in it, normalised

  bool operator==(const Mention&) const = default;
};

// The domain one token names, if it names one: schemes, paths, ports and local parts are
// cut off; a bare name whose last label reads as a file extension ("notes.md") counts only
// when something marks it as a domain ("www.", a scheme, an "@").
std::optional<Mention> mentionFromToken(std::string_view token);

// The mentions in a text, in text order and with duplicates, at most `limit` of them.
std::vector<Mention> mentions(std::string_view text, std::int64_t limit);

}  // namespace letterwise::Domains
