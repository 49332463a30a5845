#pragma once

// The environment the helper runs with in the tests: this process's, with the data folder
// pointed at the test's own.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace letterwise::test {

class HelperEnvironment {
 public:
  explicit HelperEnvironment(const std::filesystem::path& dataHome) {
    entries_.push_back("XDG_DATA_HOME=" + dataHome.string());
    for (char** entry = environ; *entry; ++entry)
      if (!std::string_view(*entry).starts_with("XDG_DATA_HOME=")) entries_.emplace_back(*entry);
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  HelperEnvironment(const HelperEnvironment&) = delete;
  HelperEnvironment& operator=(const HelperEnvironment&) = delete;

  // For posix_spawn, valid while this lives.
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace letterwise::test
