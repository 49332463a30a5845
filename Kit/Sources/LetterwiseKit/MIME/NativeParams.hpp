#pragma once

// Header parameters (charset, name, filename, boundary, ...) kept the way a plain script
// object keeps its properties: in the order they were first set, one value per name, and
// never a property called "__proto__", which the script engine's objects refuse to store.

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

class NativeParams {
 public:
  static constexpr JSStringView proto = u"__proto__";

  std::optional<JSString> get(JSStringView name) const;
  // A new name goes to the end; an existing one keeps its place. None removes the name.
  void set(JSStringView name, std::optional<JSString> value);
  // Removes every named parameter in one pass; the others keep their order.
  void remove(const std::unordered_set<JSString>& names);

  const std::vector<JSString>& keys() const { return keys_; }
  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }

  friend bool operator==(const NativeParams&, const NativeParams&) = default;

 private:
  std::vector<JSString> keys_;
  std::unordered_map<JSString, JSString> map_;
};

}  // namespace letterwise
