#pragma once

// The Keyboard Shortcuts sheet of the Help menu: the shortcut table as a grid, a header per
// group, with the note on the standard mark and a Done button.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "LetterwiseKit/Help/KeyboardShortcuts.hpp"

class QDialog;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QWidget;

namespace letterwise::KeyboardShortcutsSheet {

inline constexpr std::string_view menuTitle = "Keyboard Shortcuts…";
inline constexpr std::string_view title = "Keyboard Shortcuts";
inline constexpr std::string_view doneTitle = "Done";
inline constexpr int maxListHeight = 540;
inline constexpr int headerPadding = 14;
inline constexpr int whatWidth = 340;
inline constexpr int noteWidth = 520;

struct Header {
  std::string title;
  friend bool operator==(const Header&, const Header&) = default;
};
struct Shortcut {
  std::string keys;
  std::string what;
  std::string mark;  // the standard mark or empty
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};
using Row = std::variant<Header, Shortcut>;

// A header per group, then a row per shortcut.
std::vector<Row> rows(const std::vector<KeyboardShortcutGroup>& groups);

struct Window {
  QDialog* window = nullptr;
  QGridLayout* grid = nullptr;
  QPushButton* done = nullptr;
  QScrollArea* list = nullptr;
};

Window makeWindow(const std::vector<KeyboardShortcutGroup>& groups, QWidget* parent = nullptr);

// Shows the sheet for the whole table: window-modal on the parent, or a centred window of its
// own without one. Done, Return and Escape close it; it is deleted once closed.
QDialog* present(QWidget* parent);

}  // namespace letterwise::KeyboardShortcutsSheet
