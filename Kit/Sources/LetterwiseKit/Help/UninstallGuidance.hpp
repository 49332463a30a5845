#pragma once

// The texts of the uninstall alert that letterwise-app shows. The script is the one CMake
// writes at install time (cmake/Uninstall.cmake): it removes exactly the files installed.

#include <string>
#include <string_view>

namespace letterwise::UninstallGuidance {

inline constexpr std::string_view menuTitle = "Uninstall Letterwise…";
inline constexpr std::string_view messageText = "Uninstall Letterwise";
std::string_view informativeText();
std::string_view revealButtonTitle();
inline constexpr std::string_view closeButtonTitle = "Close";

// <install prefix>/share/letterwise/uninstall.sh, the prefix fixed when the library is built.
std::string installedScriptPath();

}  // namespace letterwise::UninstallGuidance
