#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise {

// The library's resource folder LetterwiseKit_LetterwiseKit.bundle, where parsers.js lives.
class ResourceBundle {
 public:
  static constexpr std::string_view folderName = "LetterwiseKit_LetterwiseKit.bundle";

  explicit ResourceBundle(std::filesystem::path root) : root_(std::move(root)) {}

  // The bundle of this process, looked up once where the running program's install or build
  // tree keeps it (InstallLayout), then beside the program; no other folder above a program is
  // ever searched. Absent when it is in neither: a program without its parser
  // still reads with the native engine, and says so when asked for the script engine.
  static const std::optional<ResourceBundle>& module();
  // The first of the places that is a folder.
  static std::optional<ResourceBundle> first(const std::vector<std::filesystem::path>& places);

  // The places module() tries for a program at `executable`, in order.
  static std::vector<std::filesystem::path> candidates(const std::filesystem::path& executable);

  // The file `name`.`type` inside the bundle, when it is there.
  std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace letterwise
