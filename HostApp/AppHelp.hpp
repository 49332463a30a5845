#pragma once

// The application's About, Acknowledgements, Keyboard Shortcuts, help, support and uninstall
// commands, and its side of the update-check policy. There is no updater on Linux: the
// policy's default keeps the checks off, and what the schedule asks for starts nothing.

#include <QObject>
#include <functional>
#include <memory>

#include "LetterwiseKit/About/AcknowledgementsWindowController.hpp"
#include "LetterwiseKit/Help/UninstallGuidance.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Settings/UpdatePolicy.hpp"

class QDialog;
class QWidget;

namespace letterwise {

class AppHelp {
 public:
  // The application's settings with its own defaults registered: update checks off.
  static UserSettings withRegisteredDefaults(UserSettings defaults);

  AppHelp(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
          std::function<QWidget*()> frontWindow);
  ~AppHelp();

  void userGuide() const;
  void adminGuide() const;
  void contactSupport() const;
  void keyboardShortcuts() const;
  void acknowledgements();
  void about() const;
  // The alert names the running install's script, or says that this copy has none.
  QDialog* uninstall(const std::optional<std::string>& script = UninstallGuidance::installedScriptPath()) const;
  void checkForUpdates() const;

  UpdatePolicy updatePolicy() const;
  bool offersCheckNow() const { return updatePolicy().offersCheckNow(); }
  // The schedule's events; what they ask for is carried out here.
  void launched();
  void fileOpened();

  UpdateControlling& updater() { return updater_; }

 private:
  void carryOut(const std::vector<UpdateSchedule::Action>& actions);
  QWidget* front() const { return frontWindow_ ? frontWindow_() : nullptr; }

  UserSettings defaults_;
  std::shared_ptr<const ManagedPreferenceReader> managed_;
  std::function<QWidget*()> frontWindow_;
  UpdateSchedule schedule_;
  NoUpdater updater_;
  std::unique_ptr<AcknowledgementsWindowController> acknowledgements_;
};

}  // namespace letterwise
