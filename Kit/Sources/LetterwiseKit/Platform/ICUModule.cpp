#include "LetterwiseKit/Platform/ICUModule.hpp"

#include <link.h>

#include <set>
#include <sstream>
#include <system_error>

#include "LetterwiseKit/Platform/SharedModule.hpp"

namespace letterwise {

const ICUModule& ICUModule::get() {
  using Function = const ICUModule* (*)();
  static const ICUModule* const entry = reinterpret_cast<Function>(SharedModule::entry(SharedModule::icu, entryName))();
  return *entry;
}

namespace {

// The folders the libraries already loaded came from, where the loader finds ICU's too.
std::set<std::filesystem::path> libraryFolders() {
  std::set<std::filesystem::path> folders;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::filesystem::path path = info->dlpi_name ? info->dlpi_name : "";
        if (path.is_absolute()) static_cast<std::set<std::filesystem::path>*>(data)->insert(path.parent_path());
        return 0;
      },
      &folders);
  return folders;
}

}  // namespace

std::vector<std::filesystem::path> ICUModule::files() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  // Every place it may be loaded from: a module that asks looks beside itself first.
  for (const auto& candidate : SharedModule::candidates(SharedModule::icu))
    if (std::filesystem::is_regular_file(candidate, error)) files.push_back(candidate);
  // The loader looks a library up in its cache first.
  files.emplace_back("/etc/ld.so.cache");
  const std::set<std::filesystem::path> folders = libraryFolders();
  std::istringstream names(LW_ICU_LIBRARIES);
  for (std::string name; std::getline(names, name, ':');) {
    for (const auto& folder : folders) {
      if (!std::filesystem::exists(folder / name, error)) continue;
      files.push_back(folder / name);
      break;
    }
  }
  // ICU names the host's zone by where /etc/localtime links to, and compares the file's
  // contents with the zone files only when it is not a link.
  files.emplace_back("/etc/localtime");
  const std::filesystem::path zone = std::filesystem::canonical("/etc/localtime", error);
  if (!error) files.push_back(zone);
  return files;
}

}  // namespace letterwise
