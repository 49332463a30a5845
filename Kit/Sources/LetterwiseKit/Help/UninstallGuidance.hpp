#pragma once

// The texts of the uninstall alert that letterwise-app shows. The script is the one CMake
// writes at install time (cmake/Uninstall.cmake): it removes exactly the files installed.

#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise::UninstallGuidance {

inline constexpr std::string_view menuTitle = "Uninstall Letterwise…";
inline constexpr std::string_view messageText = "Uninstall Letterwise";
std::string_view informativeText();
std::string_view revealButtonTitle();
inline constexpr std::string_view closeButtonTitle = "Close";

// Said in place of the script's place by a copy that has no script.
inline constexpr std::string_view noScriptText =
    "This copy of Letterwise was not installed with an uninstall script. Remove it the way it was put "
    "there: with your package manager, or by deleting the folder it was built in.";

// <prefix>/share/letterwise/uninstall.sh of the install `layout`, when it is there; none for a
// build tree or an install that came without one.
std::optional<std::string> scriptPath(const std::optional<InstallLayout>& layout);
// The running program's.
std::optional<std::string> installedScriptPath();

}  // namespace letterwise::UninstallGuidance
