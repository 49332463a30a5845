/*
 * Makes a uniquely named folder and deletes it in the destructor, first restoring permissions that
 * tests took away. Making files and folders throws on failure, whereas cleanup ignores errors,
 * since a destructor must not throw.
 */
#include "Support/TempDir.hpp"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace letterwise::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lw-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable string and the X's at the end.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
}

namespace {

// Tests take permissions away; give them back so that everything can go.
void allowOwner(const std::filesystem::path& dir) {
  std::error_code ignored;
  // Comes before the listing, because a folder without read permission cannot be listed. Links are
  // not followed below, so folders outside keep their permissions.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) allowOwner(entry.path());
}

}  // namespace

TempDir::~TempDir() {
  allowOwner(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view contents) const {
  // An absolute path would replace the folder instead of extending it, so only relative ones stay
  // inside.
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  // An existing file is emptied first; binary mode keeps the bytes as given.
  std::ofstream out(file, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

std::filesystem::path TempDir::folder(const std::filesystem::path& relative) const {
  std::filesystem::path dir = path_ / relative;
  // A folder that already exists is no error.
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace letterwise::test
