/*
 * Finds the library's resource folder for the running program and looks up files in it. module()
 * lists the places with candidates() and keeps the first that is a folder; pathForResource() then
 * joins file names to that root. A path that cannot be examined counts as absent.
 */
#include "LetterwiseKit/Platform/ResourceBundle.hpp"

#include <system_error>

namespace letterwise {
namespace {

bool isDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

std::optional<ResourceBundle> ResourceBundle::first(const std::vector<std::filesystem::path>& places) {
  for (const auto& place : places)
    if (isDirectory(place)) return ResourceBundle(place);
  return std::nullopt;
}

std::vector<std::filesystem::path> ResourceBundle::candidates(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> places;
  if (executable.empty()) return places;
  if (auto layout = InstallLayout::of(executable)) places.push_back(layout->resourceBundle());
  places.push_back(executable.parent_path() / folderName);
  return places;
}

const std::optional<ResourceBundle>& ResourceBundle::module() {
  // Set up once, even when several threads call first. An absent bundle is remembered too, so a
  // folder made later is not noticed.
  static const std::optional<ResourceBundle> bundle = first(candidates(runningExecutable()));
  return bundle;
}

std::optional<std::filesystem::path> ResourceBundle::pathForResource(std::string_view name, std::string_view type) const {
  std::string file(name);
  if (!type.empty()) file += "." + std::string(type);
  auto path = root_ / file;
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) return path;
  return std::nullopt;
}

}  // namespace letterwise
