#pragma once

// One node of the tree of opened sources. Parent and children are indices into the list
// that holds the node, so the tree is a plain value.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

struct SourceNode {
  enum class Kind { message, mailbox, folder };

  std::string name;
  Kind kind = Kind::folder;
  std::filesystem::path url;
  std::optional<std::int64_t> parent;
  std::vector<std::int64_t> children;
  std::int64_t depth = 0;

  // A mailbox's name without its ".mbox" ending (any case) when something is left before it.
  std::string displayName() const;

  friend bool operator==(const SourceNode&, const SourceNode&) = default;
};

template <>
struct EnumNames<SourceNode::Kind> {
  static constexpr std::array<std::pair<SourceNode::Kind, std::string_view>, 3> table{{
      {SourceNode::Kind::message, "message"},
      {SourceNode::Kind::mailbox, "mailbox"},
      {SourceNode::Kind::folder, "folder"},
  }};
};

}  // namespace letterwise
