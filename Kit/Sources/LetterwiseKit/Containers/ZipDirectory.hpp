#pragma once

// Lists the entries of a ZIP archive held in memory without unpacking anything: from the
// central directory when it can be found, else by walking the local file headers. Never
// fails; damaged input gives a shorter listing, possibly an empty one.

#include <cstddef>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {
namespace ZipDirectory {

struct Entry {
  std::string name;        // the path as stored: UTF-8 when flagged so, else Latin-1
  bool encrypted = false;  // bit 0 of the general-purpose flags

  friend bool operator==(const Entry&, const Entry&) = default;
};

struct Listing {
  std::vector<Entry> entries;  // in directory order, at most the limit
  bool truncated = false;      // the archive holds more than were listed, or the rest cannot be found

  friend bool operator==(const Listing&, const Listing&) = default;
};

Listing read(ByteView archive, std::size_t limit);

}  // namespace ZipDirectory
}  // namespace letterwise
