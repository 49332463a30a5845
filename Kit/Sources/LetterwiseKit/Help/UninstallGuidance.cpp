#include "LetterwiseKit/Help/UninstallGuidance.hpp"

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise::UninstallGuidance {

std::string_view informativeText() {
  return onLinux(
      "To uninstall Letterwise, drag it to the Trash. Finder asks for an administrator password if it needs "
      "one.\n\nOrganizations can run the full uninstall script instead, which also removes Letterwise's data for "
      "every user on this Mac. It needs administrator rights and is installed at:");
}

std::string_view revealButtonTitle() { return onLinux("Show in Finder"); }

std::string installedScriptPath() { return std::string(LW_INSTALL_PREFIX) + "/share/letterwise/uninstall.sh"; }

}  // namespace letterwise::UninstallGuidance
