#pragma once

// The application's menus, made once and put on the menu bar of every window (each window
// has its own bar on Linux). The one place that builds menus: add an item here.
//
// Commands of the front window are enabled and titled by its validation, each time a menu is
// about to show and whenever the front window or its reader changes, so shortcuts follow.

#include <QKeySequence>
#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "AppWindow.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace letterwise {

class AppMenus : public QObject {
 public:
  struct Handlers {
    std::function<void()> open;
    std::function<void()> openFolder;
    std::function<void()> quit;
    // The front mailbox window, or null.
    std::function<AppWindow*()> front;
    // The "Open Recent" submenu, owned elsewhere.
    QMenu* recent = nullptr;
    std::function<void()> newWindow;
    // Add… to the front window.
    std::function<void()> add;
    // "Settings…" stays disabled while there is none.
    std::function<void()> settings;
    // The Help menu's commands.
    std::function<void()> userGuide;
    std::function<void()> adminGuide;
    std::function<void()> contactSupport;
    std::function<void()> keyboardShortcuts;
    std::function<void()> acknowledgements;
    std::function<void()> about;
    std::function<void()> uninstall;
    // "Check for Updates…" is shown only while the update policy offers it.
    std::function<void()> checkForUpdates;
    std::function<bool()> offersCheckNow;
  };

  explicit AppMenus(Handlers handlers);
  ~AppMenus() override;

  // Puts the menus on a window's menu bar.
  void install(QMenuBar& bar) const;
  // Enables and titles every item from the front window and the focus.
  void validate();

  QAction* action(WindowCommand command) const { return commands_.at(command); }
  QAction* closeWindow() const { return closeWindow_; }
  QAction* copy() const { return copy_; }
  QAction* selectAll() const { return selectAll_; }
  const std::vector<QMenu*>& menus() const { return menuList_; }
  QAction* settings() const { return settings_; }
  QAction* checkForUpdates() const { return checkForUpdates_; }

 private:
  QMenu* addMenu(const QString& title);
  QAction* addCommand(QMenu& menu, WindowCommand command, const QString& title);
  QAction* addHandler(QMenu& menu, std::string_view title, const std::function<void()>& handler,
                      const char* keys = nullptr);
  QAction* addFocusCommand(QMenu& menu, const QString& title, QKeySequence::StandardKey keys, const char* method);

  Handlers handlers_;
  std::vector<std::unique_ptr<QMenu>> menus_;
  std::vector<QMenu*> menuList_;
  std::map<WindowCommand, QAction*> commands_;
  QAction* closeWindow_ = nullptr;
  QAction* copy_ = nullptr;
  QAction* selectAll_ = nullptr;
  std::vector<std::pair<QAction*, const char*>> focusCommands_;
  QAction* settings_ = nullptr;
  QAction* checkForUpdates_ = nullptr;
};

}  // namespace letterwise
