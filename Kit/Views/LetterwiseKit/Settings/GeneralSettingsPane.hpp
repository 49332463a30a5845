#pragma once

// The everyday choices of the application, each with a lock for administrators: where files
// opened from outside go, whether a folder brings its subfolders, which body view new messages
// open in; and the button that brings back every explanation the user hid.

#include <QCheckBox>
#include <QComboBox>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"
#include "LetterwiseKit/Settings/SettingsPane.hpp"
#include "LetterwiseKit/Settings/SuppressibleWarnings.hpp"

namespace letterwise {

class GeneralSettingsPane : public SettingsPane {
 public:
  // The application's own bundle identifier, a further domain where the body view may be forced.
  static constexpr std::string_view applicationIdentifier = "app.letterwise.mac";

  GeneralSettingsPane(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
                      SuppressibleWarnings warnings,
                      std::optional<std::string> ownDomain = std::string(applicationIdentifier));

  void render() override;

  QComboBox* openFilesIn() const { return openFilesIn_; }
  ManagedLockView* openFilesInLock() const { return openFilesInLock_; }
  QCheckBox* subfolders() const { return subfolders_; }
  ManagedLockView* subfoldersLock() const { return subfoldersLock_; }
  QComboBox* showEmailsAs() const { return showEmailsAs_; }
  ManagedLockView* showEmailsAsLock() const { return showEmailsAsLock_; }
  QPushButton* resetWarnings() const { return resetWarnings_; }

  void choseOpenFilesIn();
  void toggledSubfolders();
  void choseShowEmailsAs();
  void resetAllWarnings();

 protected:
  void build() override;

 private:
  BodyViewPreference bodyViews() const;

  UserSettings defaults_;
  std::shared_ptr<const ManagedPreferenceReader> managed_;
  SuppressibleWarnings warnings_;
  std::optional<std::string> ownDomain_;
  QComboBox* openFilesIn_ = nullptr;
  ManagedLockView* openFilesInLock_ = nullptr;
  QCheckBox* subfolders_ = nullptr;
  ManagedLockView* subfoldersLock_ = nullptr;
  QComboBox* showEmailsAs_ = nullptr;
  ManagedLockView* showEmailsAsLock_ = nullptr;
  QPushButton* resetWarnings_ = nullptr;
};

}  // namespace letterwise
