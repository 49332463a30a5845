#pragma once

// A 1 GiB mbox of 100,000 messages, generated in a temporary folder when a benchmark first
// asks for it (never kept) and therefore in the page cache when it is read. For comparison
// on the same file: LW_BENCH_KEEP=1 keeps it and prints where it lies.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace letterwise::bench {

constexpr std::size_t messageCount = 100'000;
constexpr std::size_t fileSize = std::size_t{1} << 30;

// One message of about `size` bytes: headers, a text body with a quoted "From " line, and
// base64 lines of 76 columns for the rest.
inline std::string message(std::size_t index, std::size_t size) {
  std::string text = "From sender" + std::to_string(index) + "@example.com Mon Jan 15 10:00:00 2024\n" +
                     "From: Sender <sender" + std::to_string(index) +
                     "@example.com>\n"
                     "To: reader@example.com\nSubject: Message number " +
                     std::to_string(index) +
                     "\nDate: Mon, 15 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                     "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                     "A line of the body, as people write them in a message.\n"
                     ">From the desk of the sender, a line that needed quoting.\n"
                     "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\n";
  const std::string line = "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n";
  while (text.size() + line.size() + 5 < size) text += line;
  text += "--b--\n";
  text.resize(size, '\n');
  return text;
}

class MboxFile {
 public:
  MboxFile() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-bench-mbox-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "large.mbox";
    std::ofstream out(path_, std::ios::binary);
    std::size_t each = fileSize / messageCount;
    for (std::size_t i = 0; i < messageCount; ++i) {
      std::size_t size = i + 1 == messageCount ? fileSize - each * (messageCount - 1) : each;
      std::string text = message(i, size);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    keep_ = std::getenv("LW_BENCH_KEEP") != nullptr;
    if (keep_) std::cerr << "mbox kept at " << path_ << "\n";
  }
  ~MboxFile() {
    if (!keep_) std::filesystem::remove_all(dir_);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
  bool keep_ = false;
};

inline const MboxFile& largeMbox() {
  static MboxFile file;
  return file;
}

}  // namespace letterwise::bench
