/*
 * Lays out a runnable install in a temporary folder: the program under a new name, its Info.plist,
 * and links to the running build's modules and resource bundle. What already exists among the
 * modules and bundle is kept, so several programs can share one folder, while the program and
 * Info.plist are replaced.
 */
#include "Support/InstalledProgram.hpp"

#include <system_error>

#include "LetterwiseKit/Platform/InstallLayout.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"
#include "Support/ProgramRun.hpp"

namespace letterwise::test {

namespace fs = std::filesystem;

fs::path installProgram(const TempDir& folder, const fs::path& program, const std::string& name,
                        const std::map<std::string, std::string>& plist, const std::optional<fs::path>& scriptModule) {
  const auto& build = InstallLayout::running();
  const fs::path place = folder.path() / name;
  std::error_code error;
  // A hard link cannot be made over an existing file, so an earlier one of this name goes first.
  fs::remove(place, error);
  fs::create_hard_link(program, place, error);
  // Linking fails across file systems, for instance; the copy throws if it fails too.
  if (error) fs::copy_file(program, place);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  // Keys and values go in unescaped, so they must already be valid XML text.
  for (const auto& [key, value] : plist) text += "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
  text += "</dict>\n</plist>\n";
  folder.write("Info.plist", text);
  if (scriptModule && !fs::exists(folder.path() / SharedModule::scriptEngine))
    fs::create_symlink(*scriptModule, folder.path() / SharedModule::scriptEngine);
  // The stand-in is the probe, whose attempts the confinement refuses and names on purpose.
  if (scriptModule) expectRefusedCallsFrom(place);
  for (const char* module : {SharedModule::scriptEngine, SharedModule::pictures, SharedModule::icu,
                             SharedModule::exportCommand, SharedModule::emlAppCommand}) {
    // A script module linked above already holds its name, so the build's own is not linked over
    // it.
    if (!fs::exists(folder.path() / module)) fs::create_symlink(build->moduleFolder() / module, folder.path() / module);
  }
  const auto bundle = folder.path() / ResourceBundle::folderName;
  if (!fs::exists(bundle)) fs::create_directory_symlink(build->resourceBundle(), bundle);
  return place;
}

}  // namespace letterwise::test
