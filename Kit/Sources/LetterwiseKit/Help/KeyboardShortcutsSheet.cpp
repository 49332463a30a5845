/*
 * Flattens the shortcut groups into one list of rows, each group's header before its shortcuts; a
 * group without shortcuts still yields its header.
 */
#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"

namespace letterwise::KeyboardShortcutsSheet {

std::vector<Row> rows(const std::vector<KeyboardShortcutGroup>& groups) {
  std::vector<Row> out;
  for (const auto& group : groups) {
    out.emplace_back(Header{group.title});
    for (const auto& shortcut : group.shortcuts)
      out.emplace_back(Shortcut{shortcut.keys, shortcut.what, std::string(KeyboardShortcuts::mark(shortcut))});
  }
  return out;
}

}  // namespace letterwise::KeyboardShortcutsSheet
