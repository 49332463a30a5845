/*
 * Maps each setting to the preferences key and domain where an administrator forces it, and
 * decides whether that locks the user's control. isManaged() looks up the forced value through
 * key() and domain(), except where EmlHandlingModel or LinkPolicy already holds the rule and is
 * asked instead.
 */
#include "LetterwiseKit/Settings/ManagedSetting.hpp"

#include <boost/json.hpp>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/Links/LinkPolicy.hpp"

namespace letterwise {

std::string_view key(ManagedSetting setting) {
  switch (setting) {
    case ManagedSetting::openFilesIn:
      return "OpenFilesIn";
    case ManagedSetting::includeSubfolders:
      return "OpenFolderIncludesSubfolders";
    case ManagedSetting::mailPreviewDenied:
      return "DeniedExtensions";
    case ManagedSetting::quickLookSwitchHidden:
      return "HideQuickLookSwitch";
    case ManagedSetting::linkOpeningDisabled:
      return LinkPolicy::key;
    case ManagedSetting::defaultBodyView:
      return "DefaultBodyView";
  }
  // Reached only by a value outside the enumeration, as the switch covers each named one.
  return {};
}

std::string_view domain(ManagedSetting setting) {
  return setting == ManagedSetting::mailPreviewDenied ? "com.apple.NSExtension" : appDomain;
}

bool isManaged(ManagedSetting setting, const ManagedPreferenceReader& reader) {
  switch (setting) {
    case ManagedSetting::mailPreviewDenied:
      return EmlHandlingModel::previewState(reader) == EmlHandlingModel::Preview::managedByOrganization;
    case ManagedSetting::linkOpeningDisabled:
      return LinkPolicy::managed(reader).openingDisabled;
    case ManagedSetting::quickLookSwitchHidden: {
      const auto value = reader.forcedValue(key(setting), domain(setting));
      // Only a forced true hides the switch; a forced false or a value of another type leaves it
      // unmanaged.
      return value && value->is_bool() && value->get_bool();
    }
    case ManagedSetting::openFilesIn:
    case ManagedSetting::includeSubfolders:
    case ManagedSetting::defaultBodyView:
      // Here any forced value locks the control, whatever its type or content, even a forced false
      // for includeSubfolders.
      return reader.forcedValue(key(setting), domain(setting)).has_value();
  }
  return false;
}

}  // namespace letterwise
