#include "ServiceCopy.hpp"

#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/Platform/InstallLayout.hpp"
#include "LetterwiseKit/Platform/ResourceBundle.hpp"
#include "LetterwiseKit/Platform/SharedModule.hpp"

namespace letterwise::test {

namespace fs = std::filesystem;

fs::path installServiceCopy(const TempDir& folder, const fs::path& program, std::optional<std::string> engine,
                            std::optional<std::string> script) {
  const auto& build = InstallLayout::running();
  auto place = folder.path() / ParseServiceLauncher::programName;
  std::error_code error;
  fs::remove(place, error);
  fs::create_hard_link(program, place, error);
  if (error) fs::copy_file(program, place);
  std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  if (engine) plist += "\t<key>LWEngine</key>\n\t<string>" + *engine + "</string>\n";
  plist += "</dict>\n</plist>\n";
  folder.write("Info.plist", plist);
  for (const char* module : {SharedModule::scriptEngine, SharedModule::pictures})
    if (!fs::exists(folder.path() / module)) fs::create_symlink(build->moduleFolder() / module, folder.path() / module);
  const auto bundle = folder.path() / ResourceBundle::folderName;
  if (script) {
    if (fs::is_symlink(bundle)) fs::remove(bundle);
    folder.write(fs::path(ResourceBundle::folderName) / "parsers.js", *script);
  } else if (!fs::exists(bundle)) {
    fs::create_directory_symlink(build->resourceBundle(), bundle);
  }
  return place;
}

}  // namespace letterwise::test
