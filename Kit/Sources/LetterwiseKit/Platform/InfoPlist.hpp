#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

// A program's Info.plist (an XML property list): the string values of its top-level
// dictionary. Keys holding any other kind of value read as absent, as do keys of a file
// that is missing or cannot be read, so a damaged file never stops a program.
class InfoPlist {
 public:
  using Strings = std::map<std::string, std::string, std::less<>>;

  InfoPlist() = default;
  explicit InfoPlist(Strings strings) : strings_(std::move(strings)) {}

  // The Info.plist beside the running program, read once per process.
  static const InfoPlist& main();

  static InfoPlist read(const std::filesystem::path& path);
  static InfoPlist parse(std::string_view xml);

  std::optional<std::string> string(std::string_view key) const;

 private:
  Strings strings_;
};

}  // namespace letterwise
