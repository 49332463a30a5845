/*
 * Indexes the examined headers by lower-cased name once, in the constructor, and answers each
 * lookup from that index. Callers must pass names already in lower case, since lookups do not
 * convert them. The values returned are views into the caller's headers.
 */
#include "LetterwiseKit/Analysis/Headers/HeaderLookup.hpp"

#include <algorithm>

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise {
namespace {

// Nearly every header name is ASCII; ICU is asked only for the rest.
std::string lowerName(std::string_view key) {
  // Where char is signed, a non-ASCII byte is negative and would pass the test without the cast.
  if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(key);
    for (auto& c : out) c = ascii::toLower(c);
    return out;
  }
  return unicode::toLowerFull(key);
}

}  // namespace

HeaderLookup::HeaderLookup(std::span<const MessageEvidence::Header> headers, std::optional<std::int64_t> maxHeaders) {
  std::size_t count = headers.size();
  // Clamping comes before the cast: -1 becomes 0 headers, not a huge unsigned limit.
  if (maxHeaders) count = std::min(count, static_cast<std::size_t>(std::max<std::int64_t>(*maxHeaders, 0)));
  examined_ = headers.first(count);
  lowerKeys_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    lowerKeys_.push_back(lowerName(examined_[i].key));
    // Positions are added in rising order, which gives values() its file order and makes front()
    // the earliest header.
    positions_[lowerKeys_.back()].push_back(i);
  }
}

std::vector<std::string_view> HeaderLookup::values(std::string_view lowerName) const {
  std::vector<std::string_view> out;
  auto it = positions_.find(lowerName);
  if (it == positions_.end()) return out;
  out.reserve(it->second.size());
  for (auto i : it->second) out.emplace_back(examined_[i].value);
  return out;
}

std::optional<std::string_view> HeaderLookup::first(std::string_view lowerName) const {
  auto it = positions_.find(lowerName);
  if (it == positions_.end()) return std::nullopt;
  return examined_[it->second.front()].value;
}

bool HeaderLookup::has(std::string_view lowerName) const { return positions_.contains(lowerName); }

}  // namespace letterwise
