#pragma once

// Writes small, well-formed compound files for tests, and tells where each structure went so
// that a test can damage exactly one thing afterwards (a FAT entry, a directory link, a size).
// Streams under 4096 bytes go to the mini stream, as readers expect.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::test {

// A storage (with children) or a stream (with data) to write.
struct CfbNode {
  std::u16string name;
  bool storage = false;
  Bytes data;
  std::vector<CfbNode> children;

  static CfbNode stream(std::u16string name, Bytes data);
  static CfbNode folder(std::u16string name, std::vector<CfbNode> children = {});
};

struct CfbWriteOptions {
  int version = 3;  // 3: 512-byte sectors; 4: 4096-byte sectors
  // How many FAT sector numbers the header lists before DIFAT sectors take the rest; at most
  // 109. Fewer lets a small test file use a DIFAT chain.
  std::size_t headerDifatSlots = 109;
  // FAT sectors beyond what the file needs (to give damaged chains room in the table).
  std::size_t extraFatSectors = 0;
};

// The written file and where its structures lie.
struct CompoundFile {
  Bytes bytes;
  int sectorSize = 512;
  std::vector<std::uint32_t> fatSectors;
  std::vector<std::uint32_t> difatSectors;
  std::vector<std::uint32_t> directorySectors;
  std::vector<std::uint32_t> miniFatSectors;
  std::vector<std::uint32_t> miniStreamSectors;
  // Directory entry number of each node by its path ("" for the root, "a/b" below).
  std::map<std::u16string, std::uint32_t> entryIds;

  std::uint64_t sectorOffset(std::uint32_t sector) const;
  std::uint64_t entryOffset(std::uint32_t entryId) const;
  std::uint32_t entryId(const std::u16string& path) const;
  std::uint32_t startSector(const std::u16string& path) const;

  std::uint32_t u32(std::uint64_t offset) const;
  void setU16(std::uint64_t offset, std::uint16_t value);
  void setU32(std::uint64_t offset, std::uint32_t value);
  void setFat(std::uint32_t sector, std::uint32_t next);
  void setMiniFat(std::uint32_t miniSector, std::uint32_t next);
  // Directory entry fields: 68 left, 72 right, 76 child, 116 start, 120 size low, 124 high.
  void setEntryU32(const std::u16string& path, std::uint32_t field, std::uint32_t value);
};

CompoundFile writeCompoundFile(const CfbNode& root, const CfbWriteOptions& options = {});

}  // namespace letterwise::test
