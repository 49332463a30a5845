#pragma once

// The "Open Recent" submenu, made again from the recent list each time it is about to show,
// so it never holds state of its own: each item shows its file's name and icon and opens it;
// "Clear Menu" clears the list.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace letterwise {

class RecentItemsMenu {
 public:
  using RecentURLs = std::function<std::vector<std::filesystem::path>()>;
  using Open = std::function<void(const std::filesystem::path&)>;
  using Clear = std::function<void()>;

  // `clear` empties what `recentURLs` answers (the document controller's list).
  RecentItemsMenu(RecentURLs recentURLs, Open open, Clear clear);
  ~RecentItemsMenu();
  RecentItemsMenu(const RecentItemsMenu&) = delete;
  RecentItemsMenu& operator=(const RecentItemsMenu&) = delete;

  // The submenu the application puts under its Open Recent item; this object owns it.
  QMenu* menu() const { return menu_.get(); }

  // Makes the items again from the list.
  void menuNeedsUpdate();

 private:
  std::unique_ptr<QMenu> menu_;
  RecentURLs recentURLs_;
  Open open_;
  Clear clear_;
};

}  // namespace letterwise
