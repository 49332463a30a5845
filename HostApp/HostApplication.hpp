#pragma once

// letterwise-app: the host of the mailbox windows. It keeps one instance per user, routes every
// outside open (the path arguments, a second launch, the Open… dialogs, the recent items)
// through the document controller to the window router, and gives every window the menus.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

#include "AppArguments.hpp"
#include "AppHelp.hpp"
#include "AppMenus.hpp"
#include "AppWindow.hpp"
#include "InstanceChannel.hpp"
#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindows.hpp"
#include "LetterwiseKit/MailboxUI/RecentItemsMenu.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Platform/QtMainQueue.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Settings/LiveEmlChoice.hpp"
#include "LetterwiseKit/Settings/SettingsWindow.hpp"

class QWidget;

namespace letterwise {

class HostApplication : public QObject {
 public:
  static constexpr const char* domain = "app.letterwise.mac";
  // How long --screenshot waits for the windows to settle.
  static constexpr int screenshotSeconds = 30;

  explicit HostApplication(AppArguments arguments);
  ~HostApplication() override;

  // After the QApplication exists: hands the paths to a running instance (this launch is then
  // done, with the status it ends with: 1 when the instance did not get them all), or starts
  // listening and opens the first window.
  std::optional<int> start();

  MailboxWindows& windows() { return *windows_; }
  MailboxDocumentController& documents() { return documents_; }
  AppMenus& menus() { return *menus_; }
  AppHelp& help() { return *help_; }
  // The .eml settings' models, with the answer of this launch's one question.
  LiveEmlChoice& eml() { return *eml_; }

 private:
  void openPaths(const std::vector<std::filesystem::path>& paths);
  void chooseFiles(AppWindow* into);
  void chooseFolder();
  AppWindow* front() const;
  std::vector<const void*> frontToBack() const;
  void present(MailboxWindows::Window& window);
  void noteActivation(QWidget* window);
  void screenshotWhenSettled();
  // Shows the one settings window, at the pane of that title (empty: where it was left).
  void showSettings(const std::string& pane, QWidget* clearOf = nullptr);

  AppArguments arguments_;
  QtMainQueue main_;
  UserSettings defaults_;
  std::shared_ptr<const ManagedPreferenceReader> managed_;
  MailboxDocumentController documents_;
  std::unique_ptr<AppHelp> help_;
  std::unique_ptr<RecentItemsMenu> recent_;
  std::unique_ptr<AppMenus> menus_;
  std::unique_ptr<MailboxWindows> windows_;
  std::unique_ptr<InstanceChannel> channel_;
  std::unique_ptr<LiveEmlChoice> eml_;
  std::unique_ptr<SettingsWindowController> settings_;
  // Top-level windows, the most recently activated first: Qt has no stacking order to ask.
  std::vector<QPointer<QWidget>> activation_;
};

}  // namespace letterwise
