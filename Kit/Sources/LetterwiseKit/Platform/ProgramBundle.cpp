/*
 * Pairs a program's folder with its Info.plist and looks up resources in that folder by plain file
 * name.
 */
#include "LetterwiseKit/Platform/ProgramBundle.hpp"

#include <system_error>

#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise {

ProgramBundle ProgramBundle::main() { return {InstallLayout::programFolder(runningExecutable()), InfoPlist::main()}; }

ProgramBundle ProgramBundle::at(std::filesystem::path folder) {
  // Read before the folder is moved into the result, which leaves `folder` unspecified.
  auto info = InfoPlist::read(folder / "Info.plist");
  return {std::move(folder), std::move(info)};
}

std::optional<std::filesystem::path> ProgramBundle::resource(std::string_view name, std::string_view extension) const {
  // An empty folder would make the path relative to the working directory.
  if (folder.empty() || name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return std::nullopt;
  std::string file(name);
  if (!extension.empty()) file.append(".").append(extension);
  auto path = folder / file;
  // With an error code, a path that cannot be examined counts as absent instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  return path;
}

}  // namespace letterwise
