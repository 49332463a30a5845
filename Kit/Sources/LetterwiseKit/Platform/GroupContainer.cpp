/*
 * Finds, makes and checks the folder a group's programs share, and leaves signal files in it.
 * place() turns an identifier into a path without touching the disk, made() creates what is
 * missing, and existing() accepts the result only if it is a private folder of this user. folder()
 * runs these in turn, and postSignal() writes into the container path it is given.
 */
#include "LetterwiseKit/Platform/GroupContainer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "LetterwiseKit/Platform/AtomicFile.hpp"
#include "LetterwiseKit/Platform/UserFolders.hpp"

namespace letterwise::groupContainer {

namespace fs = std::filesystem;

namespace {

// Makes each missing folder on the way with mode 0700; folders already there stay as they are.
bool makeFolders(const fs::path& path) {
  fs::path current;
  // The path grows part by part, so "/a/b" tries "/", "/a" and "/a/b". EEXIST also comes back for
  // something that is not a folder; made() leaves judging the last part to existing().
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
  // No permission bit for group or others may be set: 0700 passes, 0750 leaves 050 and is refused.
  return (status.st_mode & 077) == 0;
}

}  // namespace

fs::path dataHome() {
  return xdgBaseFolder("XDG_DATA_HOME", fs::path(".local") / "share");
}

std::optional<fs::path> place(std::string_view groupID, const fs::path& home) {
  // The identifier names one folder: no separators, no climbing out.
  if (groupID.empty() || groupID == "." || groupID == ".." || groupID.find('/') != std::string_view::npos ||
      groupID.find('\0') != std::string_view::npos)
    return std::nullopt;
  return home / "letterwise" / "groups" / std::string(groupID);
}

std::optional<fs::path> place(std::string_view groupID) { return place(groupID, dataHome()); }

std::optional<fs::path> existing(const fs::path& path) {
  if (!isPrivateFolder(path)) return std::nullopt;
  return path;
}

std::optional<fs::path> made(const fs::path& path) {
  if (!makeFolders(path)) return std::nullopt;
  // Checked after the making, since makeFolders accepts whatever already stands there.
  return existing(path);
}

std::optional<fs::path> folder(std::string_view groupID, const fs::path& home) {
  auto path = place(groupID, home);
  return path ? made(*path) : std::nullopt;
}

std::optional<fs::path> folder(std::string_view groupID) { return folder(groupID, dataHome()); }

bool postSignal(const fs::path& container, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return false;
  // Each call renames a new empty file into place, so a repeated signal is a fresh arrival too.
  return writeFileAtomically(container / std::string(name), {});
}

}  // namespace letterwise::groupContainer
