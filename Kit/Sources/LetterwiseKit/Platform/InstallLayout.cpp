#include "LetterwiseKit/Platform/InstallLayout.hpp"

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace letterwise {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view bundleName = "LetterwiseKit_LetterwiseKit.bundle";
// Deep enough for every program the build makes (test builds sit three folders down).
constexpr int buildTreeDepth = 4;
// What CMake writes into the cache of a build of this project, and of no other.
constexpr std::string_view buildTreeMark = "Letterwise_BINARY_DIR:STATIC=";
constexpr std::streamsize maxCacheBytes = 4 << 20;

bool isFolder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

std::optional<fs::path> installedPrefix(const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  std::optional<fs::path> prefix;
  if (folder.filename() == "bin") prefix = folder.parent_path();
  const std::string name = folder.filename().string();
  if (folder.parent_path().filename() == "libexec" && name.starts_with("letterwise"))
    prefix = folder.parent_path().parent_path();
  // A build that happens to put programs in a folder named bin is no install.
  if (!prefix || !isFolder(*prefix / "share" / "letterwise")) return std::nullopt;
  return prefix;
}

// A folder counts as the build tree only when whoever owns the program owns it and its cache,
// and not everyone may write into them: a CMakeCache.txt planted in a shared folder such as
// /tmp above a program that was copied out of its build must not hand that program someone's
// parser. (A folder its group may write is a developer's own under a umask of 002.)
bool isBuildTree(const fs::path& folder, uid_t owner) {
  const fs::path cache = folder / "CMakeCache.txt";
  struct stat folderStatus {};
  struct stat cacheStatus {};
  if (::lstat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode)) return false;
  if (::lstat(cache.c_str(), &cacheStatus) != 0 || !S_ISREG(cacheStatus.st_mode)) return false;
  if (folderStatus.st_uid != owner || cacheStatus.st_uid != owner) return false;
  if ((folderStatus.st_mode & S_IWOTH) != 0 || (cacheStatus.st_mode & S_IWOTH) != 0) return false;
  std::ifstream in(cache, std::ios::binary);
  std::string line;
  std::streamsize read = 0;
  while (read < maxCacheBytes && std::getline(in, line)) {
    read += static_cast<std::streamsize>(line.size()) + 1;
    if (line.starts_with(buildTreeMark)) return true;
  }
  return false;
}

std::optional<fs::path> buildTree(const fs::path& executable) {
  struct stat program {};
  if (::stat(executable.c_str(), &program) != 0) return std::nullopt;
  fs::path folder = executable.parent_path();
  for (int depth = 0; depth < buildTreeDepth && !folder.empty(); ++depth) {
    if (isBuildTree(folder, program.st_uid)) return folder;
    if (folder == folder.root_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

}  // namespace

fs::path runningExecutable() {
  // Asked once, before a confined process loses the way to read the link.
  static const fs::path path = [] {
    std::error_code error;
    auto found = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path{} : found;
  }();
  return path;
}

std::optional<InstallLayout> InstallLayout::of(const fs::path& executable) {
  if (executable.empty() || !executable.is_absolute()) return std::nullopt;
  if (auto prefix = installedPrefix(executable)) return InstallLayout{Kind::installed, *prefix};
  if (auto tree = buildTree(executable)) return InstallLayout{Kind::buildTree, *tree};
  return std::nullopt;
}

const std::optional<InstallLayout>& InstallLayout::running() {
  static const std::optional<InstallLayout> layout = of(runningExecutable());
  return layout;
}

fs::path InstallLayout::programFolder(const fs::path& executable) {
  if (executable.empty()) return {};
  if (auto prefix = installedPrefix(executable); prefix && executable.parent_path().filename() == "bin")
    return *prefix / "share" / "letterwise" / executable.filename();
  return executable.parent_path();
}

fs::path InstallLayout::resourceBundle() const {
  return kind == Kind::installed ? root / "share" / "letterwise" / bundleName : root / bundleName;
}

fs::path InstallLayout::parseService() const {
  return kind == Kind::installed ? root / "libexec" / "letterwise-parser" / "letterwise-parser"
                                 : root / "Parser" / "letterwise-parser";
}

fs::path InstallLayout::moduleFolder() const {
  return kind == Kind::installed ? root / "lib" / "letterwise" : root / "Kit";
}

fs::path InstallLayout::guideFolder() const {
  return kind == Kind::installed ? root / "share" / "doc" / "letterwise" : root / "doc";
}

std::optional<fs::path> InstallLayout::uninstallScript() const {
  if (kind != Kind::installed) return std::nullopt;
  return root / "share" / "letterwise" / "uninstall.sh";
}

}  // namespace letterwise
