#pragma once

// The service program as a copy in a folder of its own, the way an install moved elsewhere
// holds it: its Info.plist, the modules and the parser script beside it.

#include <filesystem>
#include <optional>
#include <string>

#include "Support/TempDir.hpp"

namespace letterwise::test {

// Puts `program` into `folder` with an Info.plist naming `engine` (none: no key) and, beside
// it, the build's modules (`scriptModule` in place of the script engine's, when given) and
// either a parser script holding `script` or the build's bundle. Its path.
std::filesystem::path installServiceCopy(const TempDir& folder, const std::filesystem::path& program,
                                         std::optional<std::string> engine,
                                         std::optional<std::string> script = std::nullopt,
                                         std::optional<std::filesystem::path> scriptModule = std::nullopt);

}  // namespace letterwise::test
