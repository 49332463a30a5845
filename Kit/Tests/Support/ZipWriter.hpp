#pragma once

// Writes small stored (uncompressed) ZIP archives for tests, with knobs for the damage
// that readers must survive: a lost central directory, a false entry count or offset,
// and the ZIP64 end records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

struct ZipWriter {
  static constexpr std::uint16_t encrypted = 1u << 0;
  static constexpr std::uint16_t dataDescriptor = 1u << 3;
  static constexpr std::uint16_t utf8Name = 1u << 11;

  struct Entry {
    std::string name;  // written as these bytes
    std::string data;
    std::uint16_t flags = 0;
  };

  std::vector<Entry> entries;
  std::string comment;
  bool centralDirectory = true;               // false: only the local headers, as a cut download
  std::optional<std::uint16_t> claimedTotal;  // the end record's entry count, when not the real one
  std::optional<std::uint32_t> claimedStart;  // the end record's directory offset, when not the real one
  bool zip64 = false;                         // ZIP64 end record and locator; 0xFFFF and 0xFFFFFFFF in the end record
  bool zip64Locator = true;                   // false: leave the locator out, keeping the ZIP64 record

  ZipWriter& add(std::string name, std::string data = {}, std::uint16_t flags = 0) {
    entries.push_back({std::move(name), std::move(data), flags});
    return *this;
  }

  Bytes build() const;
};

}  // namespace letterwise::test
