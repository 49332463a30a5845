#pragma once

// A program's folder as its bundle: its Info.plist and its resources side by side, beside the
// program or, for a program on the search path, in its folder under share/letterwise/
// (letterwise-app installs its icon and THIRD_PARTY_NOTICES.md beside itself).

#include <filesystem>
#include <optional>
#include <string_view>

#include "LetterwiseKit/Platform/InfoPlist.hpp"

namespace letterwise {

struct ProgramBundle {
  std::filesystem::path folder;
  InfoPlist info;

  // The folder and Info.plist of the running program.
  static ProgramBundle main();
  // The folder with the Info.plist it holds (none when it holds none).
  static ProgramBundle at(std::filesystem::path folder);

  // The regular file `name`.`extension` in the folder; a name that reaches out of it finds
  // nothing.
  std::optional<std::filesystem::path> resource(std::string_view name, std::string_view extension) const;
};

}  // namespace letterwise
