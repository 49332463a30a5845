#include "LetterwiseKit/Settings/ManagedSetting.hpp"

#include <boost/json.hpp>

#include "LetterwiseKit/Links/LinkPolicy.hpp"

namespace letterwise {

namespace {

constexpr std::string_view mailQuickLookExtension = "com.apple.mail.MailQuickLookExtension";

// The mail client's own preview is off when the forced list of denied extensions names it; a
// value of any other shape denies nothing.
bool mailPreviewDenied(const ManagedPreferenceReader& reader) {
  const auto value =
      reader.forcedValue(key(ManagedSetting::mailPreviewDenied), domain(ManagedSetting::mailPreviewDenied));
  if (!value || !value->is_array()) return false;
  for (const auto& item : value->get_array())
    if (item.is_string() && item.get_string() == mailQuickLookExtension) return true;
  return false;
}

}  // namespace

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
  return {};
}

std::string_view domain(ManagedSetting setting) {
  return setting == ManagedSetting::mailPreviewDenied ? "com.apple.NSExtension" : appDomain;
}

bool isManaged(ManagedSetting setting, const ManagedPreferenceReader& reader) {
  switch (setting) {
    case ManagedSetting::mailPreviewDenied:
      return mailPreviewDenied(reader);
    case ManagedSetting::linkOpeningDisabled:
      return LinkPolicy::managed(reader).openingDisabled;
    case ManagedSetting::quickLookSwitchHidden: {
      const auto value = reader.forcedValue(key(setting), domain(setting));
      return value && value->is_bool() && value->get_bool();
    }
    case ManagedSetting::openFilesIn:
    case ManagedSetting::includeSubfolders:
    case ManagedSetting::defaultBodyView:
      return reader.forcedValue(key(setting), domain(setting)).has_value();
  }
  return false;
}

}  // namespace letterwise
