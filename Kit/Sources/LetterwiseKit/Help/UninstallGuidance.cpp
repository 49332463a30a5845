/*
 * Supplies the uninstall alert's wording, passed through onLinux, and looks up the script's path
 * in an install layout, which installedScriptPath takes from the running program.
 */
#include "LetterwiseKit/Help/UninstallGuidance.hpp"

#include <system_error>

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise::UninstallGuidance {

std::string_view informativeText() {
  return onLinux(
      "To uninstall Letterwise, drag it to the Trash. Finder asks for an administrator password if it needs "
      "one.\n\nOrganizations can run the full uninstall script instead, which also removes Letterwise's data for "
      "every user on this Mac. It needs administrator rights and is installed at:");
}

std::string_view revealButtonTitle() { return onLinux("Show in Finder"); }

std::optional<std::string> scriptPath(const std::optional<InstallLayout>& layout) {
  auto script = layout ? layout->uninstallScript() : std::nullopt;
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing, so a missing
  // path or a directory simply counts as no script.
  if (!script || !std::filesystem::is_regular_file(*script, error)) return std::nullopt;
  return script->string();
}

std::optional<std::string> installedScriptPath() { return scriptPath(InstallLayout::running()); }

}  // namespace letterwise::UninstallGuidance
