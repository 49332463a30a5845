#pragma once

// What the application does with the network, remote images and links, and the one choice of
// that area: whether to check for updates on its own. The network and link rows follow what an
// administrator forces.

#include <QCheckBox>
#include <memory>

#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Settings/SettingsPane.hpp"
#include "LetterwiseKit/Settings/UpdatePolicy.hpp"

namespace letterwise {

class PrivacySettingsPane : public SettingsPane {
 public:
  // The updater belongs to the host; the pane tells it of changes only while it is there.
  PrivacySettingsPane(std::shared_ptr<const ManagedPreferenceReader> managed, UserSettings defaults,
                      std::weak_ptr<UpdateControlling> updates);

  void render() override;
  void toggledAutomaticChecks();

  StatusView* network() const { return network_; }
  QLabel* networkHelp() const { return networkHelp_; }
  StatusView* images() const { return images_; }
  StatusView* links() const { return links_; }
  ManagedLockView* linksLock() const { return linksLock_; }
  QLabel* linksHelp() const { return linksHelp_; }
  QCheckBox* automaticChecks() const { return automaticChecks_; }
  ManagedLockView* updatesLock() const { return updatesLock_; }
  QLabel* updatesHelp() const { return updatesHelp_; }

 protected:
  void build() override;

 private:
  std::shared_ptr<const ManagedPreferenceReader> managed_;
  UserSettings defaults_;
  std::weak_ptr<UpdateControlling> updates_;
  StatusView* network_ = nullptr;
  QLabel* networkHelp_ = nullptr;
  StatusView* images_ = nullptr;
  StatusView* links_ = nullptr;
  ManagedLockView* linksLock_ = nullptr;
  QLabel* linksHelp_ = nullptr;
  QCheckBox* automaticChecks_ = nullptr;
  ManagedLockView* updatesLock_ = nullptr;
  QLabel* updatesHelp_ = nullptr;
};

}  // namespace letterwise
