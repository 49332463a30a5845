#pragma once

#include <filesystem>
#include <string_view>

namespace letterwise::test {

// A fresh folder under the system's temporary folder, removed with everything in it when
// the value goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes a file below the folder (its parent folders made as needed) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative, std::string_view contents) const;
  // Makes a folder below the folder and returns its path.
  std::filesystem::path folder(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

}  // namespace letterwise::test
