#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

// The repository's own folder, for fixtures under samples/ and Kit/Tests/.
std::filesystem::path sourceDir();

// The shared corpus of real message files beside the repository, when it is there. Under
// CI=true its absence fails the calling test.
std::optional<std::filesystem::path> corpusDir();

// Every regular file below the corpus whose name ends with one of the extensions
// (lower-case, with the dot); all files when the list is empty.
std::vector<std::filesystem::path> corpusFiles(const std::vector<std::string>& extensions = {});

Bytes readFixture(const std::filesystem::path& path);
Bytes bytesOf(std::string_view text);

}  // namespace letterwise::test
