#pragma once

// Reads an OLE compound file held whole in memory: its directory as a tree of storages and
// streams, and the bytes of any stream. Built for damaged and hostile files: it never reads
// outside the buffer (bytes past the end read as zeros), stops every chain at loops and at
// values outside the tables, bounds its work by two budgets that grow with the file size,
// and reports what it repaired as warnings instead of failing.

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Warnings.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"

namespace letterwise {

class NativeCFB {
 public:
  enum class EntryType { root, storage, stream };

  struct Entry {
    int id = 0;                    // the entry's number in the directory
    JSString name;                 // without terminator
    EntryType type = EntryType::stream;
    double size = 0;               // stream size in bytes; 0 for the root and storages
    std::vector<int> children;     // indices into entries(), in directory order
    std::uint32_t startSector = 0;
    int parent = -1;               // index into entries(); -1 for the root

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // What opening the file looks for: everything, or the directory's tree alone, without the
  // search for repeated paths, which only warns, for a reader that says nothing of warnings.
  enum class Reading { whole, directoryTree };

  // Opens the file; raises MailParseError when it cannot be a compound file. The bytes are
  // read in place, never copied: they must outlive the reader.
  explicit NativeCFB(ByteView file, Reading reading = Reading::whole);

  // The bytes of the stream at `index` (into entries()); with maxBytes, at most that many
  // from its start, walking only the sectors the prefix needs. Raises MailParseError.
  Bytes readStream(int index, std::optional<std::int64_t> maxBytes = std::nullopt);

  // Flattened depth-first pre-order; the first entry is the root, every parent index is
  // smaller than its child's.
  const std::vector<Entry>& entries() const { return entries_; }
  int version() const { return version_; }
  int sectorSize() const { return sectorSize_; }
  // Raised while the file was opened.
  const std::vector<std::string>& warnings() const { return warnings_.list(); }
  // Raised afterwards, while streams were read.
  const std::vector<std::string>& lateWarnings() const { return lateWarnings_.list(); }
  // Whether some structure or stream read so far lay past the end of the file.
  bool readPastEnd() const { return readPastEnd_; }

 private:
  struct Links {
    std::uint8_t type;
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t child;
  };
  struct Frame {
    int entryIndex;
    std::vector<std::uint32_t> ids;
    std::size_t next;
  };

  template <std::unsigned_integral T>
  T little(std::uint64_t offset) const;
  std::uint16_t u16(std::uint64_t offset) const;
  std::uint32_t u32(std::uint64_t offset) const;
  std::uint8_t u8(std::uint64_t offset) const;
  void warn(std::string text);
  void spendStep();

  int chooseSectorSize(std::uint16_t version, std::uint16_t shift, std::uint32_t firstDirectorySector);
  void readDifat(std::uint32_t firstDifatSector, std::uint32_t headerDifatCount);
  std::uint32_t fatEntry(std::uint32_t i) const;
  std::uint32_t miniFatEntry(std::uint32_t i) const;
  template <typename What>
  std::vector<std::uint32_t> chain(std::uint32_t start, std::uint64_t tableCount, bool mini, std::uint64_t maxCount,
                                   What what);
  std::uint64_t entryOffset(std::uint32_t e) const;
  Links links(std::uint32_t e) const;
  Entry makeEntry(std::uint32_t e, int parent) const;
  double declaredSize(std::uint32_t e) const;
  void buildTree();
  std::optional<Frame> frameFor(int entryIndex, std::vector<bool>& entered);
  std::vector<std::uint32_t> collectSiblings(std::uint32_t start, std::vector<bool>& entered);
  void findDuplicatePaths();
  std::string pathString(int index) const;
  const std::vector<std::uint32_t>& miniStreamChain();
  void spendCopy(std::int64_t length);
  // The two halves of readStream; `limit` is maxBytes held at or above zero.
  Bytes readMiniStream(const Entry& entry, std::optional<std::int64_t> maxBytes, std::int64_t limit);
  Bytes readRegularStream(const Entry& entry, std::optional<std::int64_t> maxBytes, std::int64_t limit);

  ByteReader file_;
  int version_ = 0;
  int sectorSize_ = 512;
  std::uint32_t entriesPerSector_ = 128;
  std::uint64_t sectorCount_ = 0;
  std::vector<std::uint32_t> difat_;
  std::uint64_t fatCount_ = 0;
  std::vector<std::uint32_t> miniFatSectors_;
  std::uint64_t miniFatCount_ = 0;
  std::vector<std::uint32_t> dirSectors_;
  std::uint64_t entryCount_ = 0;
  std::optional<std::vector<std::uint32_t>> miniStreamSectors_;
  std::uint64_t miniStreamLength_ = 0;
  std::vector<Entry> entries_;
  Warnings warnings_;
  Warnings lateWarnings_;
  bool parsing_ = true;
  mutable bool readPastEnd_ = false;
  std::int64_t stepBudget_ = 0;
  std::int64_t copyBudget_ = 0;
};

template <>
struct EnumNames<NativeCFB::EntryType> {
  static constexpr std::array<std::pair<NativeCFB::EntryType, std::string_view>, 3> table{{
      {NativeCFB::EntryType::root, "root"},
      {NativeCFB::EntryType::storage, "storage"},
      {NativeCFB::EntryType::stream, "stream"},
  }};
};

}  // namespace letterwise
