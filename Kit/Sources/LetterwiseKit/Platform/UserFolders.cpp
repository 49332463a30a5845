#include "LetterwiseKit/Platform/UserFolders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace letterwise {

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

std::filesystem::path xdgBaseFolder(const char* variable, const std::filesystem::path& inHome) {
  // A relative path in the variable is ignored, as every other desktop program ignores it.
  const char* value = std::getenv(variable);
  std::filesystem::path base = value && *value ? std::filesystem::path(value) : std::filesystem::path();
  if (!base.is_absolute()) base = homeFolder() / inHome;
  return base;
}

}  // namespace letterwise
