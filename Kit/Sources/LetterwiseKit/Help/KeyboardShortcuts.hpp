#pragma once

// Every keyboard shortcut of letterwise-app and its mailbox windows, in groups, with what it
// does and whether it does the same in most other applications. The Keyboard Shortcuts sheet
// and the shortcut section of USER.md are both made from this one table, so they never
// disagree; the table binds no key itself. Keys are written as letterwise-app's menus show
// them (the native text of their key sequences).

#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

struct KeyboardShortcut {
  std::string keys;
  std::string what;       // one sentence without a full stop
  bool standard = false;  // does the same in most applications
  bool inMenu = false;    // the key of a menu command, not a key that acts inside a view

  KeyboardShortcut(std::string keys, std::string what, bool standard, bool inMenu)
      : keys(std::move(keys)), what(std::move(what)), standard(standard), inMenu(inMenu) {}
  friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

struct KeyboardShortcutGroup {
  std::string title;
  std::vector<KeyboardShortcut> shortcuts;

  friend bool operator==(const KeyboardShortcutGroup&, const KeyboardShortcutGroup&) = default;
};

namespace KeyboardShortcuts {

inline constexpr std::string_view userGuidePath = "USER.md";
inline constexpr std::string_view beginMarker =
    "<!-- BEGIN generated from Kit/Sources/LetterwiseKit/Help/KeyboardShortcuts by scripts/keyboard-shortcuts.sh. "
    "Do not edit by hand: change KeyboardShortcuts, then run scripts/keyboard-shortcuts.sh. -->";
inline constexpr std::string_view endMarker = "<!-- END generated from KeyboardShortcuts -->";

class MarkerError : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

const std::vector<KeyboardShortcutGroup>& groups();
// Every shortcut of every group, in group order.
std::vector<KeyboardShortcut> all();
std::string_view standardMark();
std::string_view standardNote();
// The mark of a shortcut: standardMark() or empty.
std::string_view mark(const KeyboardShortcut& shortcut);

// The guide's section for the groups, both markers included, without a final line feed.
std::string markdown(const std::vector<KeyboardShortcutGroup>& groups);
// The guide with the text from the begin marker to the end marker after it replaced by
// markdown(groups()); throws MarkerError when either is missing.
std::string regenerated(std::string_view guide);

}  // namespace KeyboardShortcuts
}  // namespace letterwise
