#pragma once

#include <unistd.h>

#include <utility>

namespace letterwise {

// An open descriptor that is closed when it goes out of scope, so that no early return or
// exception leaves a file open.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  // Moved from, it holds nothing and closes nothing.
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace letterwise
