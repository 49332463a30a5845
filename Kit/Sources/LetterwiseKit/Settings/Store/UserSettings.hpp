#pragma once

// This user's settings of one preferences domain, kept as a JSON object in
// $XDG_CONFIG_HOME/letterwise/<domain>.json (~/.config when the variable is unset or not an
// absolute path). A value names no file handle and caches nothing: every read goes to the file,
// so a change made by the settings window is seen by the next read in any process, and copies
// share the same settings.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

class UserSettings {
 public:
  // Throws std::invalid_argument for a domain that is not a plain file name.
  explicit UserSettings(std::string domain, std::filesystem::path folder = defaultFolder());

  // $XDG_CONFIG_HOME/letterwise, or ~/.config/letterwise.
  static std::filesystem::path defaultFolder();

  const std::string& domain() const { return domain_; }
  std::filesystem::path file() const;

  // The user's value, else the registered default.
  std::optional<boost::json::value> value(std::string_view key) const;
  // The value when it is a text.
  std::optional<std::string> string(std::string_view key) const;

  // Each rewrites the whole file atomically (const: they change the file, not this handle);
  // PlatformError when the system refuses.
  void set(std::string_view key, boost::json::value value) const;
  void remove(std::string_view key) const;

  // Values a program answers for keys the user has not set, below the user's own and never
  // written to the file. Copies made afterwards share them.
  void registerDefaults(boost::json::object defaults);
  // The user's own value only, as the file holds it.
  std::optional<boost::json::value> userValue(std::string_view key) const;

  friend bool operator==(const UserSettings& a, const UserSettings& b) {
    return a.domain_ == b.domain_ && a.folder_ == b.folder_ && a.registered() == b.registered();
  }

 private:
  const boost::json::object& registered() const;

  std::string domain_;
  std::filesystem::path folder_;
  std::shared_ptr<const boost::json::object> registered_;
};

}  // namespace letterwise
