#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace letterwise {

// A program's Info.plist (an XML property list): the string values of its top-level
// dictionary. Keys holding any other kind of value read as absent from string() but are
// known to contains(); keys of a file that is missing or cannot be read are absent, so a
// damaged file never stops a program.
class InfoPlist {
 public:
  using Strings = std::map<std::string, std::string, std::less<>>;

  InfoPlist() = default;
  using Keys = std::set<std::string, std::less<>>;

  explicit InfoPlist(Strings strings, Keys otherKeys = {})
      : strings_(std::move(strings)), otherKeys_(std::move(otherKeys)) {}

  // The running program's Info.plist (in InstallLayout::programFolder), read once per process.
  static const InfoPlist& main();

  static InfoPlist read(const std::filesystem::path& path);
  static InfoPlist parse(std::string_view xml);

  std::optional<std::string> string(std::string_view key) const;
  // Whether the dictionary holds the key, whatever kind of value it has.
  bool contains(std::string_view key) const;

 private:
  Strings strings_;
  Keys otherKeys_;  // keys whose values are not strings
};

}  // namespace letterwise
