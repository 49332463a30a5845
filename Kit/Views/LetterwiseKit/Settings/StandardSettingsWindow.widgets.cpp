/*
 * Builds the settings window from four panes in a fixed order and hands them the objects they
 * share: the choice model goes to two panes, the managed reader to the other two.
 */
#include "LetterwiseKit/Settings/GeneralSettingsPane.hpp"
#include "LetterwiseKit/Settings/MailFilesSettingsPane.hpp"
#include "LetterwiseKit/Settings/PrivacySettingsPane.hpp"
#include "LetterwiseKit/Settings/SettingsWindow.hpp"

namespace letterwise {

std::unique_ptr<SettingsWindowController> standardSettingsWindow(
    std::shared_ptr<EmlChoiceModel> choice, std::shared_ptr<const ManagedPreferenceReader> managed,
    const SuppressibleWarnings& warnings, UserSettings defaults, std::weak_ptr<UpdateControlling> updates) {
  std::vector<std::unique_ptr<SettingsPane>> panes;
  panes.push_back(std::make_unique<GeneralSettingsPane>(defaults, managed, warnings));
  panes.push_back(std::make_unique<MailFilesSettingsPane>(choice, warnings, defaults));
  panes.push_back(std::make_unique<QuickLookSettingsPane>(choice));
  panes.push_back(std::make_unique<PrivacySettingsPane>(managed, defaults, std::move(updates)));
  // The defaults are moved only in this last use; moving them earlier would hand later panes a
  // moved-from object.
  return std::make_unique<SettingsWindowController>(std::move(panes), std::move(defaults));
}

}  // namespace letterwise
