#include "LetterwiseKit/Platform/GroupContainer.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/AtomicFile.hpp"

namespace letterwise::groupContainer {

namespace fs = std::filesystem;

namespace {

fs::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "/";
}

// Makes each missing folder on the way with mode 0700; folders already there stay as they are.
bool makeFolders(const fs::path& path) {
  fs::path current;
  for (const auto& part : path) {
    current /= part;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool isPrivateFolder(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) return false;  // a symbolic link is not a folder to lstat
  if (status.st_uid != ::geteuid()) return false;
  return (status.st_mode & 077) == 0;
}

}  // namespace

fs::path dataHome() {
  // A relative path in the variable is ignored, as every other desktop program ignores it.
  const char* variable = std::getenv("XDG_DATA_HOME");
  fs::path base = variable && *variable ? fs::path(variable) : fs::path();
  if (!base.is_absolute()) base = homeFolder() / ".local" / "share";
  return base;
}

std::optional<fs::path> folder(std::string_view groupID, const fs::path& home) {
  // The identifier names one folder: no separators, no climbing out.
  if (groupID.empty() || groupID == "." || groupID == ".." || groupID.find('/') != std::string_view::npos ||
      groupID.find('\0') != std::string_view::npos)
    return std::nullopt;
  fs::path path = home / "letterwise" / "groups" / std::string(groupID);
  if (!makeFolders(path)) return std::nullopt;
  if (!isPrivateFolder(path)) return std::nullopt;
  return path;
}

std::optional<fs::path> folder(std::string_view groupID) { return folder(groupID, dataHome()); }

bool postSignal(const fs::path& container, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return false;
  return writeFileAtomically(container / std::string(name), {});
}

}  // namespace letterwise::groupContainer
