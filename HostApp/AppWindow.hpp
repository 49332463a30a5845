#pragma once

// What the application needs of one of its mailbox windows, beyond what the router needs:
// the top-level widget, the commands of the menus, and whether it has settled for a
// screenshot. The composition (AppWindows) adapts each window controller to it.

#include <optional>
#include <string>

#include "LetterwiseKit/MailboxUI/MailboxWindows.hpp"

class QWidget;

namespace letterwise {

// The menu commands that go to the front window.
enum class WindowCommand { print, exportPDF, find, toggleSidebar, expandAllSections, collapseAllSections };

struct CommandState {
  bool enabled = false;
  // A new title for the menu item, when the window words it (Show or Hide Sidebar).
  std::optional<std::string> title;

  friend bool operator==(const CommandState&, const CommandState&) = default;
};

class AppWindow : public MailboxWindows::Window {
 public:
  virtual QWidget* widget() const = 0;
  virtual CommandState validate(WindowCommand command) const = 0;
  virtual void perform(WindowCommand command) = 0;
  // Nothing is being opened or listed and a reader that has a row to show has shown it.
  virtual bool isSettled() const = 0;

  const void* identity() const override { return widget(); }
};

}  // namespace letterwise
