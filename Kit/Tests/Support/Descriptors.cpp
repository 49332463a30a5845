/*
 * Looks at the test process's own descriptors through /proc/self/fd and fcntl, and opens new ones
 * for tests to hand over. The counts are snapshots, so a test compares them before and after the
 * step it checks.
 */
#include "Support/Descriptors.hpp"

#include <fcntl.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace letterwise::test {

int openDescriptorCount() {
  int count = 0;
  // The listing's own descriptor is open while it runs; it is not counted.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count - 1;
}

int openDescriptorsUnder(const std::filesystem::path& folder) {
  // The links in /proc show resolved paths, so the folder is resolved too; the final slash keeps
  // /tmp/a from matching /tmp/ab.
  const std::string prefix = std::filesystem::canonical(folder).string() + "/";
  int count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(prefix)) ++count;
  }
  return count;
}

// A closed number can be given out again, so true does not prove it is still the same file.
bool isOpenDescriptor(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) != -1; }

std::vector<int> openReadOnly(const std::filesystem::path& path, int count) {
  std::vector<int> descriptors;
  for (int i = 0; i < count; ++i) {
    // Close-on-exec keeps programs the test starts from inheriting these.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    descriptors.push_back(fd);
  }
  return descriptors;
}

}  // namespace letterwise::test
