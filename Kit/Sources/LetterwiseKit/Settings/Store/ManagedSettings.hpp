#pragma once

// Settings an administrator forces: /etc/letterwise/managed/<domain>.json, a JSON object of
// keys and values. Anyone able to write that file could force a setting on every user, so it
// counts only when it is a regular file owned by root and writable by nobody else, in a folder
// owned by root and writable by nobody else; otherwise, and when it is malformed, the domain
// forces nothing. A forced value locks its setting.

#include <sys/types.h>
#include <boost/json/value.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace letterwise {

// The one way the system reads forced settings. A value keeps the JSON type the file gives it
// (text, number, Boolean, list, object); callers convert it themselves.
class ManagedPreferenceReader {
 public:
  virtual ~ManagedPreferenceReader() = default;
  // A value only when the key is forced in that domain; a forced null forces nothing.
  virtual std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const = 0;
};

class LiveManagedPreferences : public ManagedPreferenceReader {
 public:
  using OwnerCheck = std::function<bool(uid_t owner)>;

  static std::filesystem::path defaultFolder() { return "/etc/letterwise/managed"; }
  static bool ownedByRoot(uid_t owner) { return owner == 0; }

  LiveManagedPreferences() : LiveManagedPreferences(defaultFolder(), ownedByRoot) {}
  // For tests: another folder and another idea of the trusted owner.
  LiveManagedPreferences(std::filesystem::path folder, OwnerCheck ownerCheck)
      : folder_(std::move(folder)), ownerCheck_(std::move(ownerCheck)) {}

  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const override;

 private:
  std::filesystem::path folder_;
  OwnerCheck ownerCheck_;
};

}  // namespace letterwise
