#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

#include <boost/json.hpp>
#include <cerrno>
#include <ctime>
#include <stdexcept>

#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Settings/Store/SettingsFile.hpp"
#include "LetterwiseKit/Settings/Store/SettingsNotice.hpp"
#include "LetterwiseKit/Platform/UserFolders.hpp"

namespace letterwise {

namespace {

// The file's settings; a file that is there but cannot be read holds none, and is reported.
SettingsFile::Loaded loadReporting(const std::string& domain, const std::filesystem::path& file) {
  auto loaded = SettingsFile::loadOwn(file);
  const bool leftAlone = loaded.state == SettingsFile::Loaded::State::leftAlone;
  if (leftAlone || loaded.state == SettingsFile::Loaded::State::unreadable)
    SettingsNotices::report({domain, file, loaded.why, std::nullopt, leftAlone});
  return loaded;
}

// A file that could not be read just now, or is another user's, is never replaced: the save
// fails with what stopped it.
void refuseLeftAlone(const std::string& domain, const std::filesystem::path& file, const SettingsFile::Loaded& loaded) {
  if (loaded.state != SettingsFile::Loaded::State::leftAlone) return;
  const SettingsNotice notice{domain, file, loaded.why, std::nullopt, true};
  throw PlatformError(
      PlatformErrorInfo{std::string(PlatformErrorInfo::posixDomain), EAGAIN, notice.sentence(), nullptr});
}

}  // namespace

UserSettings::UserSettings(std::string domain, std::filesystem::path folder)
    : domain_(std::move(domain)), folder_(std::move(folder)) {
  if (!SettingsFile::isValidDomain(domain_))
    throw std::invalid_argument("A preferences domain must be a plain file name.");
}

std::filesystem::path UserSettings::defaultFolder() {
  return xdgBaseFolder("XDG_CONFIG_HOME", ".config") / "letterwise";
}

std::filesystem::path UserSettings::file() const { return folder_ / (domain_ + ".json"); }

std::optional<boost::json::value> UserSettings::value(std::string_view key) const {
  if (auto own = userValue(key)) return own;
  auto it = registered().find(key);
  if (it == registered().end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

void UserSettings::registerDefaults(boost::json::object defaults) {
  registered_ = std::make_shared<const boost::json::object>(std::move(defaults));
}

const boost::json::object& UserSettings::registered() const {
  static const boost::json::object none;
  return registered_ ? *registered_ : none;
}

std::optional<boost::json::value> UserSettings::userValue(std::string_view key) const {
  auto loaded = loadReporting(domain_, file());
  auto it = loaded.settings.find(key);
  if (it == loaded.settings.end() || it->value().is_null()) return std::nullopt;
  return it->value();
}

std::optional<std::string> UserSettings::string(std::string_view key) const {
  auto found = value(key);
  if (!found || !found->is_string()) return std::nullopt;
  return std::string(found->get_string());
}

void UserSettings::set(std::string_view key, boost::json::value value) const {
  const auto path = file();
  const SettingsFile::WriteLock lock(path);
  auto loaded = loadReporting(domain_, path);
  refuseLeftAlone(domain_, path, loaded);
  if (loaded.state == SettingsFile::Loaded::State::unreadable) {
    // What the person wrote by hand stays theirs to mend: it moves aside, never under.
    if (auto kept = SettingsFile::setAside(path, std::time(nullptr)))
      SettingsNotices::report({domain_, path, loaded.why, kept});
    loaded = loadReporting(domain_, path);
    refuseLeftAlone(domain_, path, loaded);
    // Broken again by someone else since: saving now would lose it after all.
    if (loaded.state == SettingsFile::Loaded::State::unreadable) throw PlatformError::posix(EEXIST);
  }
  loaded.settings[key] = std::move(value);
  SettingsFile::write(path, loaded.settings);
}

void UserSettings::remove(std::string_view key) const {
  const auto path = file();
  // An unreadable file holds no key to remove, and stays as it is.
  if (SettingsFile::loadOwn(path).state != SettingsFile::Loaded::State::read) return;
  const SettingsFile::WriteLock lock(path);
  auto loaded = SettingsFile::loadOwn(path);
  if (loaded.state != SettingsFile::Loaded::State::read || !loaded.settings.contains(key)) return;
  loaded.settings.erase(key);
  SettingsFile::write(path, loaded.settings);
}

}  // namespace letterwise
