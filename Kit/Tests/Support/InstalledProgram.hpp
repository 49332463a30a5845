#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "Support/TempDir.hpp"

namespace letterwise::test {

// A program of the build as a copy under `name` in a folder of its own, the way an install
// moved elsewhere holds it: an Info.plist of the given string entries, the build's modules
// and bundle beside it. With `scriptModule`, that library stands in for the script engine's
// module, which the program then parses with. The program file is linked in, not copied,
// where the file system allows. Its path.
std::filesystem::path installProgram(const TempDir& folder, const std::filesystem::path& program,
                                     const std::string& name, const std::map<std::string, std::string>& plist,
                                     const std::optional<std::filesystem::path>& scriptModule = std::nullopt);

}  // namespace letterwise::test
