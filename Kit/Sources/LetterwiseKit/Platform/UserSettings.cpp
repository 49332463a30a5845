#include "LetterwiseKit/Platform/UserSettings.hpp"

#include <pwd.h>
#include <unistd.h>
#include <boost/json.hpp>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "LetterwiseKit/Platform/SettingsFile.hpp"

namespace letterwise {

namespace {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

}  // namespace

UserSettings::UserSettings(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
  if (!SettingsFile::isValidDomain(domain_))
    throw std::invalid_argument("A preferences domain must be a plain file name.");
}

std::filesystem::path UserSettings::defaultFolder() {
  // A relative path in the variable is ignored, as every other desktop program ignores it.
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base = configHome && *configHome ? std::filesystem::path(configHome) : std::filesystem::path();
  if (!base.is_absolute()) base = homeFolder() / ".config";
  return base / "letterwise";
}

std::filesystem::path UserSettings::file() const { return folder_ / (domain_ + ".json"); }

std::optional<boost::json::value> UserSettings::value(std::string_view key) const {
  auto settings = SettingsFile::read(file());
  if (!settings) return std::nullopt;
  auto it = settings->find(key);
  if (it == settings->end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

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

void UserSettings::remove(std::string_view key) const {
  auto settings = SettingsFile::read(file());
  if (!settings || !settings->contains(key)) return;
  settings->erase(key);
  SettingsFile::write(file(), *settings);
}

}  // namespace letterwise
