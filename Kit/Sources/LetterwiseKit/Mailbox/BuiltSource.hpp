#pragma once

// What opening one item gives: its node tree (index 0 the root), the messages it lists in
// display order with the node each sits under, notices for the user with their technical
// lines, and the reason when nothing can be listed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Mailbox/MessageLocation.hpp"
#include "LetterwiseKit/Mailbox/SourceNode.hpp"

namespace letterwise {

struct BuiltSource {
  struct Message {
    MessageLocation location;
    std::int64_t node = 0;

    friend bool operator==(const Message&, const Message&) = default;
  };

  std::vector<SourceNode> nodes;
  std::vector<Message> messages;
  std::vector<std::string> notices;
  // One line per mailbox file that could not be read: its path, ": ", the error.
  std::vector<std::string> noticeDetails;
  std::optional<std::string> failure;

  friend bool operator==(const BuiltSource&, const BuiltSource&) = default;
};

}  // namespace letterwise
