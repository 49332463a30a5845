/*
 * Keeps a hash map for lookup and a key list for order in step, so that each stored name is in
 * both exactly once.
 */
#include "LetterwiseKit/MIME/NativeParams.hpp"

#include <algorithm>

namespace letterwise {

std::optional<JSString> NativeParams::get(JSStringView name) const {
  auto found = map_.find(JSString(name));
  if (found == map_.end()) return std::nullopt;
  return found->second;
}

void NativeParams::set(JSStringView name, std::optional<JSString> value) {
  if (name == proto) return;
  JSString key(name);
  if (!value) {
    // The list is searched only when the map held the name, so erase is never given the end
    // iterator.
    if (map_.erase(key) > 0) keys_.erase(std::find(keys_.begin(), keys_.end(), key));
    return;
  }
  auto [position, inserted] = map_.insert_or_assign(key, std::move(*value));
  if (inserted) keys_.push_back(std::move(key));
}

void NativeParams::remove(const std::unordered_set<JSString>& names) {
  if (names.empty()) return;
  for (const JSString& name : names) map_.erase(name);
  std::erase_if(keys_, [&](const JSString& key) { return names.contains(key); });
}

}  // namespace letterwise
