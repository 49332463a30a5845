#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace letterwise {

// Replaces a file of the repository with `text`: written beside it, then renamed over it, so an
// interrupted tool never leaves it half written. The file gets the usual mode of a checkout
// (the umask's), not a private one.
inline bool writeRepositoryFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::path temporary = path;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace letterwise
