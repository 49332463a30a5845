/*
 * Derives a mailbox's display name by dropping its ending, counted in visible characters:
 * "Work.mbox" has 9, so the first 4 are kept.
 */
#include "LetterwiseKit/Mailbox/SourceNode.hpp"

#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

std::string SourceNode::displayName() const {
  if (kind != Kind::mailbox) return name;
  std::size_t characters = unicode::graphemeCount(name);
  if (characters <= 5 || !unicode::toLowerFull(name).ends_with(".mbox")) return name;
  return name.substr(0, unicode::graphemePrefixLength(name, characters - 5));
}

}  // namespace letterwise
