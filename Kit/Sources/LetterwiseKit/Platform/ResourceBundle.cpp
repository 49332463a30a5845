#include "LetterwiseKit/Platform/ResourceBundle.hpp"

#include <system_error>

namespace letterwise {
namespace {

// Test and benchmark programs sit a few folders below the build folder that holds the bundle.
constexpr int buildTreeLevels = 4;

bool isDirectory(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

std::optional<ResourceBundle> lookUp() {
  for (const auto& place : ResourceBundle::candidates(runningExecutable()))
    if (isDirectory(place)) return ResourceBundle(place);
  return std::nullopt;
}

}  // namespace

std::filesystem::path runningExecutable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path{} : path;
}

std::vector<std::filesystem::path> ResourceBundle::candidates(const std::filesystem::path& executable) {
  std::vector<std::filesystem::path> places;
  if (executable.empty()) return places;
  auto folder = executable.parent_path();
  places.push_back(folder / folderName);
  places.push_back(folder.parent_path() / "share" / "letterwise" / folderName);
  auto above = folder;
  for (int level = 0; level < buildTreeLevels && above.has_parent_path() && above != above.parent_path(); ++level) {
    above = above.parent_path();
    places.push_back(above / folderName);
  }
  return places;
}

const std::optional<ResourceBundle>& ResourceBundle::module() {
  static const std::optional<ResourceBundle> bundle = lookUp();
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
