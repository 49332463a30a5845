/*
 * Creates files and folders in a temporary folder, opens each read-only and keeps the descriptors
 * in order of opening. A returned index is a position in that list, and the list's length also
 * numbers the next name, so names do not repeat while every open succeeds.
 */
#include "OpenFiles.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace letterwise::test {

OpenFiles::~OpenFiles() {
  for (int fd : descriptors_) close(fd);
}

int OpenFiles::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.string());
  descriptors_.push_back(fd);
  return static_cast<int>(descriptors_.size()) - 1;
}

int OpenFiles::add(std::string_view contents) {
  return open(folder_.write("file" + std::to_string(descriptors_.size()), contents));
}

int OpenFiles::addSparse(std::string_view head, long size) {
  auto path = folder_.write("file" + std::to_string(descriptors_.size()), head);
  // Growing a file this way leaves a hole that reads as zeros; a size below the head's length
  // would cut the head.
  if (truncate(path.c_str(), size) != 0) throw std::runtime_error("cannot size " + path.string());
  return open(path);
}

int OpenFiles::addFolder() { return open(folder_.folder("folder" + std::to_string(descriptors_.size()))); }

}  // namespace letterwise::test
