#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"

#include <sys/stat.h>
#include <boost/json.hpp>
#include <string>

#include "LetterwiseKit/Settings/Store/SettingsFile.hpp"

namespace letterwise {

std::optional<boost::json::value> LiveManagedPreferences::forcedValue(std::string_view key,
                                                                      std::string_view domain) const {
  if (!SettingsFile::isValidDomain(domain)) return std::nullopt;
  // A folder someone else may write to could have the file swapped under it.
  struct stat folder {};
  if (::stat(folder_.c_str(), &folder) != 0 || !ownerCheck_ || !ownerCheck_(folder.st_uid) ||
      (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::nullopt;
  auto trusted = [this](const struct stat& status) {
    return ownerCheck_ && ownerCheck_(status.st_uid) && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  };
  auto settings = SettingsFile::read(folder_ / (std::string(domain) + ".json"), trusted);
  if (!settings) return std::nullopt;
  auto it = settings->find(key);
  if (it == settings->end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

}  // namespace letterwise
