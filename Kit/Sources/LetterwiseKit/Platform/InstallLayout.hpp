#pragma once

// Where the suite's files lie, told from where the running program lies (/proc/self/exe) and
// never from a path fixed when it was built: an installed copy works from whatever prefix it
// was installed into or moved to, and a build run in place uses its own build tree.
//
// Installed, below a prefix:
//   bin/<program>                          the programs a person runs
//   libexec/letterwise-<name>/<program>    the others, each beside its Info.plist and resources
//   share/letterwise/                      the resource bundle, uninstall.sh, and a folder per
//                                          program of bin/ with its Info.plist
//   share/doc/letterwise/                  the guides
//   lib/letterwise/                        the modules loaded on first use
// A build tree is the folder of the build's CMakeCache.txt, a few folders above the program.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace letterwise {

struct InstallLayout {
  enum class Kind { installed, buildTree };
  Kind kind = Kind::installed;
  std::filesystem::path root;  // the prefix, or the build tree

  // The layout the program at `executable` belongs to; none when it lies in neither.
  static std::optional<InstallLayout> of(const std::filesystem::path& executable);
  // The running program's, worked out once.
  static const std::optional<InstallLayout>& running();

  // The folder that holds the Info.plist and resources of the program at `executable`: its
  // own folder, except that a program in an installed bin/ keeps them in
  // share/letterwise/<program>/, so that nothing but programs stands on the search path.
  static std::filesystem::path programFolder(const std::filesystem::path& executable);

  std::filesystem::path resourceBundle() const;
  std::filesystem::path parseService() const;
  std::filesystem::path moduleFolder() const;
  std::filesystem::path guideFolder() const;
  // share/letterwise/uninstall.sh of an installed copy; none in a build tree.
  std::optional<std::filesystem::path> uninstallScript() const;

  friend bool operator==(const InstallLayout&, const InstallLayout&) = default;
};

// The path of the running program, from /proc/self/exe; empty when the system will not say.
std::filesystem::path runningExecutable();

}  // namespace letterwise
