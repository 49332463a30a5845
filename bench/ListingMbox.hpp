#pragma once

// An mbox of 100,000 messages of about 2 KB, as a listing sees them: headers, a text body with
// a quoted "From " line and a small attachment. Generated in a temporary folder when a
// benchmark first asks for it, never kept.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace letterwise::bench {

constexpr std::int64_t listingMessageCount = 100'000;

inline std::string listingMessage(std::int64_t index) {
  std::string n = std::to_string(index);
  std::string text = "From sender" + n + "@example.com Mon Jan 15 10:00:00 2024\n" + "From: Sender " + n + " <sender" +
                     n + "@example.com>\nTo: reader@example.com\nSubject: Message number " + n +
                     "\nDate: Mon, 15 Jan 2024 10:00:00 +0000\nMIME-Version: 1.0\n"
                     "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n\n"
                     "A line of the body, as people write them in a message.\n"
                     ">From the desk of the sender, a line that needed quoting.\n"
                     "--b\nContent-Type: application/octet-stream; name=a.bin\n"
                     "Content-Disposition: attachment; filename=a.bin\nContent-Transfer-Encoding: base64\n\n";
  for (int i = 0; i < 20; ++i) text += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n";
  return text + "--b--\n\n";
}

class ListingMbox {
 public:
  ListingMbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lw-bench-listing-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
    path_ = dir_ / "large.mbox";
    std::ofstream out(path_, std::ios::binary);
    for (std::int64_t i = 0; i < listingMessageCount; ++i) out << listingMessage(i);
  }
  ~ListingMbox() { std::filesystem::remove_all(dir_); }
  ListingMbox(const ListingMbox&) = delete;
  ListingMbox& operator=(const ListingMbox&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

inline const ListingMbox& listingMbox() {
  static ListingMbox file;
  return file;
}

}  // namespace letterwise::bench
