#pragma once

// The mailbox window's toolbar items, made by identifier: "add" (a button that calls `onAdd`),
// "search" (the controller's search item), and the toolbar's own items: the sidebar toggle, a
// flexible space and a space. Items carry their identifier as object name, so the toolbar can
// be asked which items it holds and items can be put in or taken out by identifier.

#include <QObject>
#include <functional>
#include <string_view>
#include <vector>

class QAction;
class QIcon;
class QToolBar;
class QWidgetAction;

namespace letterwise {

class MailboxToolbarDelegate : public QObject {
 public:
  static constexpr std::string_view search = "search";
  static constexpr std::string_view add = "add";
  static constexpr std::string_view toggleSidebar = "toggleSidebar";
  static constexpr std::string_view flexibleSpace = "flexibleSpace";
  static constexpr std::string_view space = "space";

  static constexpr std::string_view addTitle = "Add";
  static constexpr std::string_view addToolTip = "Add files, folders or mailboxes to this window";

  explicit MailboxToolbarDelegate(QObject* parent = nullptr);

  static std::vector<std::string_view> defaultItemIdentifiers();
  static std::vector<std::string_view> allowedItemIdentifiers();

  // "search" and "add"; any other identifier: none.
  QAction* item(std::string_view identifier, QObject* parent);
  // The toolbar's own items, which the delegate does not make: sidebar toggle and spaces.
  static QAction* systemItem(std::string_view identifier, QObject* parent);
  // Told before an item joins the toolbar: the sidebar toggle follows `sidebarToggleEnabled`.
  void willAddItem(QAction* item);
  void addPressed();

  // The toolbar's items by identifier, in order.
  static std::vector<std::string> identifiers(const QToolBar& toolbar);
  static QAction* find(const QToolBar& toolbar, std::string_view identifier);
  // Puts the item of that identifier at the position (clamped) unless the toolbar holds one.
  QAction* insert(QToolBar& toolbar, std::string_view identifier, int index);
  static void remove(QToolBar& toolbar, std::string_view identifier);

  QWidgetAction* searchItem = nullptr;
  std::function<void()> onAdd;
  std::function<bool()> sidebarToggleEnabled = [] { return true; };
  // What the sidebar toggle does (no responder chain to send it to).
  std::function<void()> onToggleSidebar;

  // Glyphs drawn here, for desktops whose icon theme lacks them.
  static QIcon plusIcon();
  static QIcon sidebarIcon();
};

}  // namespace letterwise
