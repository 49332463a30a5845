/*
 * Lays out a copy of the service program in a test's folder: the engine choice goes into the
 * property list, and a given parser script is put in the bundle folder before installProgram does
 * the rest.
 */
#include "ServiceCopy.hpp"

#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "Support/InstalledProgram.hpp"

namespace letterwise::test {

namespace fs = std::filesystem;

fs::path installServiceCopy(const TempDir& folder, const fs::path& program, std::optional<std::string> engine,
                            std::optional<std::string> script, std::optional<fs::path> scriptModule) {
  std::map<std::string, std::string> plist;
  if (engine) plist["LWEngine"] = *engine;
  const auto bundle = folder.path() / ResourceBundle::folderName;
  if (script) {
    // A write through the link would land in the folder it points to, so the link is removed
    // first.
    if (fs::is_symlink(bundle)) fs::remove(bundle);
    folder.write(fs::path(ResourceBundle::folderName) / "parsers.js", *script);
  }
  return installProgram(folder, program, std::string(ParseServiceLauncher::programName), plist, scriptModule);
}

}  // namespace letterwise::test
