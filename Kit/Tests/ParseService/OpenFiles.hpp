#pragma once

// Files written into a fresh folder and opened read-only, as a parse request passes them;
// every descriptor is closed when the value goes.

#include <string_view>
#include <vector>

#include "Support/TempDir.hpp"

namespace letterwise::test {

class OpenFiles {
 public:
  OpenFiles() = default;
  ~OpenFiles();
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;

  // Writes a file with these contents, opens it and returns its index.
  int add(std::string_view contents);
  // A file of `size` bytes that begin with `head`, the rest a hole that costs no disk.
  int addSparse(std::string_view head, long size);
  // A descriptor of the folder itself: it can be sized, never read.
  int addFolder();

  const std::vector<int>& descriptors() const { return descriptors_; }

 private:
  int open(const std::filesystem::path& path);
  TempDir folder_;
  std::vector<int> descriptors_;
};

}  // namespace letterwise::test
