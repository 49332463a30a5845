#pragma once

// The one way the analysis reads headers by name. It sees only the examined headers (the
// first maxHeaders), so a header beyond the limit takes no part in any finding.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

// A view over the caller's headers, which must outlive it.
class HeaderLookup {
 public:
  HeaderLookup(std::span<const MessageEvidence::Header> headers, std::optional<std::int64_t> maxHeaders);

  std::span<const MessageEvidence::Header> examined() const { return examined_; }

  // The key of examined header i in full Unicode lower case.
  const std::string& lowerKey(std::size_t i) const { return lowerKeys_[i]; }

  // The values of every examined header whose lower-cased key is `lowerName`, in file order.
  std::vector<std::string_view> values(std::string_view lowerName) const;
  std::optional<std::string_view> first(std::string_view lowerName) const;
  bool has(std::string_view lowerName) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::span<const MessageEvidence::Header> examined_;
  std::vector<std::string> lowerKeys_;
  std::unordered_map<std::string, std::vector<std::size_t>, Hash, std::equal_to<>> positions_;
};

}  // namespace letterwise
