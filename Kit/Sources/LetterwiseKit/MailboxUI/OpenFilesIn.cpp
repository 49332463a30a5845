/*
 * Reads and writes two preferences as JSON values under string keys. Both readers go through one
 * lookup that puts a forced value before the user's, then check the kind of what came back, so an
 * absent or oddly typed value falls to the default answer. Writing touches the user's settings
 * alone.
 */
#include "LetterwiseKit/MailboxUI/OpenFilesIn.hpp"

#include <boost/json.hpp>
#include <optional>

namespace letterwise {

std::string_view title(OpenFilesIn choice) {
  return choice == OpenFilesIn::newWindow ? "New window" : "Current window";
}

namespace {

std::optional<boost::json::value> forcedFirst(std::string_view key, const UserSettings& defaults,
                                              const ManagedPreferenceReader* managed) {
  if (managed) {
    // A forced value ends the lookup whatever its kind: a forced number hides a user's
    // "newWindow", and stored then answers currentWindow. The folder key is looked up in this same
    // domain.
    if (auto forced = managed->forcedValue(key, OpenFilesInSetting::domain)) return forced;
  }
  return defaults.value(key);
}

}  // namespace

namespace OpenFilesInSetting {

OpenFilesIn stored(const UserSettings& defaults, const ManagedPreferenceReader* managed) {
  auto value = forcedFirst(defaultsKey, defaults, managed);
  // The kind is tested first because get_string requires a value that holds a string.
  if (value && value->is_string() && value->get_string() == "newWindow") return OpenFilesIn::newWindow;
  return OpenFilesIn::currentWindow;
}

void store(OpenFilesIn choice, const UserSettings& defaults) {
  // Writes the raw name from the EnumNames table, the text that stored compares with; the two must
  // stay the same.
  defaults.set(defaultsKey, boost::json::string(toString(choice)));
}

}  // namespace OpenFilesInSetting

namespace OpenFolderSetting {

bool includesSubfolders(const UserSettings& defaults, const ManagedPreferenceReader* managed) {
  auto value = forcedFirst(defaultsKey, defaults, managed);
  return value && value->is_bool() && value->get_bool();
}

}  // namespace OpenFolderSetting

}  // namespace letterwise
