#pragma once

// Where one listed message lies: a whole file, or a byte range of an mbox file starting at
// the message's separator line. Compared and hashed by value, so it can key a cache.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace letterwise {

struct MessageLocation {
  enum class Case { file, mbox };

  Case kind = Case::file;
  std::filesystem::path url;
  // For mbox: the half-open range [start, end).
  std::int64_t start = 0;
  std::int64_t end = 0;

  static MessageLocation file(std::filesystem::path url) { return {Case::file, std::move(url), 0, 0}; }
  static MessageLocation mbox(std::filesystem::path url, std::int64_t start, std::int64_t end) {
    return {Case::mbox, std::move(url), start, end};
  }

  // The range's length, or the file's size as the file system gives it now (none when it
  // cannot, e.g. when the file is gone).
  std::optional<std::int64_t> byteCount() const;

  friend bool operator==(const MessageLocation&, const MessageLocation&) = default;
};

}  // namespace letterwise

template <>
struct std::hash<letterwise::MessageLocation> {
  std::size_t operator()(const letterwise::MessageLocation& location) const noexcept;
};
