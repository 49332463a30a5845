#pragma once

// The one place that composes a mailbox window for the application: its model and the parse
// client behind it, the controller, and the callbacks the application gives it.

#include <filesystem>
#include <functional>
#include <memory>

#include "AppWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"

class QMenuBar;

namespace letterwise {

struct WindowServices {
  MainQueue* main = nullptr;
  const MailboxDocumentController* documents = nullptr;
  // Whether an opened folder brings its subfolders, read afresh at each open.
  std::function<bool()> includeSubfolders;
  // Asks the user for files to add to that window (the window's Add button).
  std::function<void(AppWindow&)> addRequested;
  // The File menu's Open… and Open Folder…, for the buttons of an empty window.
  std::function<void()> openDocument;
  std::function<void()> openFolder;
  // Puts the application's menus on the window's bar.
  std::function<void(QMenuBar&)> installMenus;
  // Called when the window's state that the menus follow changed.
  std::function<void()> stateChanged;
};

std::shared_ptr<AppWindow> makeMailboxWindow(const WindowServices& services);

}  // namespace letterwise
