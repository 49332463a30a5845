/*
 * Looks settings up by key in a domain's JSON file first and then in defaults held in memory. Each
 * lookup and each change reads the file again through SettingsFile, so nothing read from it is
 * kept in the object. Changes go only to the file, never to the defaults.
 */
#include "LetterwiseKit/Platform/UserSettings.hpp"

#include <boost/json.hpp>
#include <stdexcept>

#include "LetterwiseKit/Platform/SettingsFile.hpp"
#include "LetterwiseKit/Platform/UserFolders.hpp"

namespace letterwise {

UserSettings::UserSettings(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
  // Tests the member because the parameter has already been moved from.
  if (!SettingsFile::isValidDomain(domain_))
    throw std::invalid_argument("A preferences domain must be a plain file name.");
}

std::filesystem::path UserSettings::defaultFolder() {
  return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / "letterwise";
}

std::filesystem::path UserSettings::file() const { return folder_ / (domain_ + ".json"); }

// Null counts as absent in both places: a null in the file lets the registered default show
// through.
std::optional<boost::json::value> UserSettings::value(std::string_view key) const {
  if (auto own = userValue(key)) return own;
  auto it = registered().find(key);
  if (it == registered().end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

// Replaces the earlier defaults as a whole; the two sets are not merged.
void UserSettings::registerDefaults(boost::json::object defaults) {
  registered_ = std::make_shared<const boost::json::object>(std::move(defaults));
}

// The static empty object gives callers a valid reference before any defaults are registered.
const boost::json::object& UserSettings::registered() const {
  static const boost::json::object none;
  return registered_ ? *registered_ : none;
}

std::optional<boost::json::value> UserSettings::userValue(std::string_view key) const {
  auto settings = SettingsFile::read(file());
  if (!settings) return std::nullopt;
  auto it = settings->find(key);
  if (it == settings->end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

// A value of another type in the file gives nothing, even when the registered default is a string.
std::optional<std::string> UserSettings::string(std::string_view key) const {
  auto found = value(key);
  if (!found || !found->is_string()) return std::nullopt;
  return std::string(found->get_string());
}

void UserSettings::set(std::string_view key, boost::json::value value) const {
  auto settings = SettingsFile::read(file()).value_or(boost::json::object());
  settings[key] = std::move(value);
  SettingsFile::write(file(), settings);
}

// An absent key leaves the file unwritten. After a removal, value() answers with the registered
// default again.
void UserSettings::remove(std::string_view key) const {
  auto settings = SettingsFile::read(file());
  if (!settings || !settings->contains(key)) return;
  settings->erase(key);
  SettingsFile::write(file(), *settings);
}

}  // namespace letterwise
