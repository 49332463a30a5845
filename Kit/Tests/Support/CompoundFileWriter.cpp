/*
 * Builds a compound file image in memory from a tree of storages and streams, and lets tests patch
 * it. The writer flattens the tree into numbered directory entries, counts sectors, settles the
 * size of the allocation tables, places the data and then fills in header, tables and directory.
 * It keeps the sector lists and entry numbers it used, and the accessors turn those into byte
 * offsets, so a test can overwrite one table slot or entry field by sector number or path.
 */
#include "CompoundFileWriter.hpp"

#include <algorithm>
#include <stdexcept>

namespace letterwise::test {
namespace {

constexpr std::uint32_t freeSector = 0xFFFFFFFF;
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t fatSectorMark = 0xFFFFFFFD;
constexpr std::uint32_t difatSectorMark = 0xFFFFFFFC;
constexpr std::uint32_t noStream = 0xFFFFFFFF;
constexpr std::size_t miniCutoff = 4096;

// Rounds up: 65 bytes in units of 64 give 2, and 0 gives 0, so empty parts take no sectors.
std::size_t ceilDiv(std::size_t a, std::size_t b) { return (a + b - 1) / b; }

void put16(Bytes& bytes, std::uint64_t at, std::uint16_t value) {
  bytes[at] = value & 0xFF;
  bytes[at + 1] = value >> 8;
}

// Least significant byte first, like put16. The caller must make sure that all four bytes lie
// inside the image.
void put32(Bytes& bytes, std::uint64_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = (value >> (8 * i)) & 0xFF;
}

// One directory entry in the making.
struct Flat {
  // Points into the caller's tree, which must stay alive and unmoved while the entries are in use.
  const CfbNode* node;
  std::u16string path;
  std::uint32_t left = noStream, right = noStream, child = noStream;
  // Storages below the root and empty streams keep this start and a size of 0.
  std::uint32_t start = endOfChain;
  std::uint64_t size = 0;
};

// Children are linked as a balanced binary tree whose in-order walk is their given order.
std::uint32_t linkSiblings(std::vector<Flat>& flat, const std::vector<std::uint32_t>& ids, std::size_t from,
                           std::size_t to) {
  if (from >= to) return noStream;
  // Three ids make the second the parent of the other two; two ids make the second the parent with
  // only a left child.
  std::size_t middle = from + (to - from) / 2;
  std::uint32_t id = ids[middle];
  flat[id].left = linkSiblings(flat, ids, from, middle);
  flat[id].right = linkSiblings(flat, ids, middle + 1, to);
  return id;
}

// Appends all children of one entry as a block, links them and only then descends, so siblings
// have consecutive ids. It takes an index because push_back may move the vector's elements; node
// stays valid since it refers to the tree, not to flat.
void flatten(std::vector<Flat>& flat, std::size_t index) {
  const CfbNode& node = *flat[index].node;
  std::vector<std::uint32_t> ids;
  for (const CfbNode& child : node.children) {
    ids.push_back(static_cast<std::uint32_t>(flat.size()));
    std::u16string path = flat[index].path.empty() ? child.name : flat[index].path + u"/" + child.name;
    flat.push_back(Flat{&child, path});
  }
  flat[index].child = linkSiblings(flat, ids, 0, ids.size());
  for (std::uint32_t id : ids)
    if (flat[id].node->storage) flatten(flat, id);
}

}  // namespace

CfbNode CfbNode::stream(std::u16string name, Bytes data) { return CfbNode{std::move(name), false, std::move(data), {}}; }

CfbNode CfbNode::folder(std::u16string name, std::vector<CfbNode> children) {
  return CfbNode{std::move(name), true, {}, std::move(children)};
}

// The header fills one sector's space ahead of sector 0, so with 512-byte sectors sector 0 starts
// at 512 and sector 2 at 1536.
std::uint64_t CompoundFile::sectorOffset(std::uint32_t sector) const {
  return (static_cast<std::uint64_t>(sector) + 1) * sectorSize;
}

// With 512-byte sectors four entries fit in one, so entry 5 lies 128 bytes into the second
// directory sector. An id past the last directory sector throws.
std::uint64_t CompoundFile::entryOffset(std::uint32_t entryId) const {
  std::uint32_t perSector = sectorSize / 128;
  return sectorOffset(directorySectors.at(entryId / perSector)) + (entryId % perSector) * 128;
}

// Paths join the names with slashes and leave out the root, whose own path is empty.
std::uint32_t CompoundFile::entryId(const std::u16string& path) const {
  auto it = entryIds.find(path);
  if (it == entryIds.end()) throw std::out_of_range("no such test entry");
  return it->second;
}

// Reads the field back from the image, so an earlier setEntryU32 shows here. For a non-empty
// stream below miniCutoff the number counts mini sectors, not sectors.
std::uint32_t CompoundFile::startSector(const std::u16string& path) const {
  return u32(entryOffset(entryId(path)) + 116);
}

std::uint32_t CompoundFile::u32(std::uint64_t offset) const {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes.at(offset + i)) << (8 * i);
  return value;
}

void CompoundFile::setU16(std::uint64_t offset, std::uint16_t value) { put16(bytes, offset, value); }
void CompoundFile::setU32(std::uint64_t offset, std::uint32_t value) { put32(bytes, offset, value); }

// With 512-byte sectors each FAT sector holds 128 links, so the link of sector 130 is at byte 8 of
// the second FAT sector.
void CompoundFile::setFat(std::uint32_t sector, std::uint32_t next) {
  std::uint32_t perSector = sectorSize / 4;
  setU32(sectorOffset(fatSectors.at(sector / perSector)) + (sector % perSector) * 4, next);
}

// Same arithmetic as setFat, but over the mini FAT; it throws when no stream was small enough to
// need one.
void CompoundFile::setMiniFat(std::uint32_t miniSector, std::uint32_t next) {
  std::uint32_t perSector = sectorSize / 4;
  setU32(sectorOffset(miniFatSectors.at(miniSector / perSector)) + (miniSector % perSector) * 4, next);
}

// The field is a byte offset inside the 128-byte entry, such as 116 for the start sector or 120
// for the low half of the size.
void CompoundFile::setEntryU32(const std::u16string& path, std::uint32_t field, std::uint32_t value) {
  setU32(entryOffset(entryId(path)) + field, value);
}

CompoundFile writeCompoundFile(const CfbNode& root, const CfbWriteOptions& options) {
  CompoundFile file;
  file.sectorSize = options.version >= 4 ? 4096 : 512;
  const std::size_t sectorSize = file.sectorSize;
  const std::size_t perSector = sectorSize / 4;

  std::vector<Flat> flat{Flat{&root, u""}};
  flatten(flat, 0);

  // Small streams share the mini stream; big ones get their own sectors.
  std::size_t miniSectors = 0, bigSectors = 0;
  // This pass only counts. The placing loop further down must split the streams by the same test,
  // or the tables would have the wrong size.
  for (std::size_t i = 1; i < flat.size(); ++i) {
    const CfbNode& node = *flat[i].node;
    if (node.storage) continue;
    flat[i].size = node.data.size();
    if (node.data.empty()) continue;
    // A stream of 4095 bytes takes 64 mini sectors, while one of 4096 takes 8 sectors of 512.
    if (node.data.size() < miniCutoff)
      miniSectors += ceilDiv(node.data.size(), 64);
    else
      bigSectors += ceilDiv(node.data.size(), sectorSize);
  }
  const std::size_t dirCount = ceilDiv(flat.size() * 128, sectorSize);
  const std::size_t miniFatCount = ceilDiv(miniSectors * 4, sectorSize);
  const std::size_t miniStreamCount = ceilDiv(miniSectors * 64, sectorSize);
  const std::size_t dataSectors = dirCount + miniFatCount + miniStreamCount + bigSectors;
  const std::size_t headerSlots = std::min<std::size_t>(options.headerDifatSlots, 109);

  // The FAT must also cover its own sectors and the DIFAT's, so the counts are raised until they
  // agree. With 128 links per sector and 128 data sectors, one FAT sector makes 129 in total,
  // which needs two; two make 130, which still fits.
  std::size_t fatCount = 1, difatCount = 0;
  for (int round = 0; round < 64; ++round) {
    std::size_t total = dataSectors + fatCount + difatCount;
    std::size_t needFat = ceilDiv(total, perSector) + options.extraFatSectors;
    std::size_t needDifat = needFat > headerSlots ? ceilDiv(needFat - headerSlots, perSector - 1) : 0;
    if (needFat == fatCount && needDifat == difatCount) break;
    fatCount = std::max(fatCount, needFat);
    difatCount = std::max(difatCount, needDifat);
  }
  const std::size_t totalSectors = fatCount + difatCount + dataSectors;
  std::vector<std::uint32_t> fat(fatCount * perSector, freeSector);
  std::uint32_t next = 0;
  // Hands out consecutive sector numbers and records them in the FAT, either as a chain ending in
  // endOfChain or each with the same mark. The mark is ignored for chains.
  auto allocate = [&](std::size_t count, std::uint32_t mark, bool chained) {
    std::vector<std::uint32_t> sectors;
    for (std::size_t i = 0; i < count; ++i) sectors.push_back(next++);
    for (std::size_t i = 0; i < count; ++i)
      fat[sectors[i]] = !chained ? mark : i + 1 < count ? sectors[i + 1] : endOfChain;
    return sectors;
  };
  // These calls fix the layout: FAT first, then DIFAT, directory, mini FAT and mini stream, with
  // the big streams following in entry order.
  file.fatSectors = allocate(fatCount, fatSectorMark, false);
  file.difatSectors = allocate(difatCount, difatSectorMark, false);
  file.directorySectors = allocate(dirCount, 0, true);
  file.miniFatSectors = allocate(miniFatCount, 0, true);
  file.miniStreamSectors = allocate(miniStreamCount, 0, true);

  // One extra sector makes room for the header. The zero fill also supplies the padding after
  // short data and the fields that are not written below.
  file.bytes.assign((totalSectors + 1) * sectorSize, 0);
  Bytes& bytes = file.bytes;
  std::vector<std::uint32_t> miniFat(miniFatCount * perSector, freeSector);
  std::uint32_t nextMini = 0;
  for (std::size_t i = 1; i < flat.size(); ++i) {
    const CfbNode& node = *flat[i].node;
    if (node.storage || node.data.empty()) continue;
    const Bytes& data = node.data;
    if (data.size() < miniCutoff) {
      std::size_t count = ceilDiv(data.size(), 64);
      flat[i].start = nextMini;
      for (std::size_t k = 0; k < count; ++k) {
        std::uint32_t m = nextMini++;
        miniFat[m] = k + 1 < count ? m + 1 : endOfChain;
        for (std::size_t b = 0; b < 64 && k * 64 + b < data.size(); ++b) {
          std::size_t position = static_cast<std::size_t>(m) * 64 + b;
          // The mini stream is itself spread over ordinary sectors: mini sector 9 starts at
          // position 576, which is byte 64 of its second 512-byte sector.
          bytes[file.sectorOffset(file.miniStreamSectors[position / sectorSize]) + position % sectorSize] =
              data[k * 64 + b];
        }
      }
    } else {
      auto sectors = allocate(ceilDiv(data.size(), sectorSize), 0, true);
      flat[i].start = sectors.front();
      for (std::size_t k = 0; k < sectors.size(); ++k) {
        std::size_t take = std::min(sectorSize, data.size() - k * sectorSize);
        std::copy_n(data.begin() + k * sectorSize, take, bytes.begin() + file.sectorOffset(sectors[k]));
      }
    }
  }
  // The root entry describes the mini stream, so it can be filled in only after those sectors are
  // allocated.
  flat[0].start = file.miniStreamSectors.empty() ? endOfChain : file.miniStreamSectors.front();
  flat[0].size = miniSectors * 64;

  // Header.
  static constexpr std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy_n(signature, 8, bytes.begin());
  put16(bytes, 0x18, 0x003E);
  put16(bytes, 0x1A, options.version >= 4 ? 4 : 3);
  put16(bytes, 0x1C, 0xFFFE);
  // Sizes are stored as powers of two: 9 means 512, 12 means 4096, and the 6 below means 64-byte
  // mini sectors.
  put16(bytes, 0x1E, options.version >= 4 ? 12 : 9);
  put16(bytes, 0x20, 6);
  put32(bytes, 0x28, options.version >= 4 ? static_cast<std::uint32_t>(dirCount) : 0);
  put32(bytes, 0x2C, static_cast<std::uint32_t>(fatCount));
  put32(bytes, 0x30, file.directorySectors.front());
  put32(bytes, 0x38, 4096);
  put32(bytes, 0x3C, file.miniFatSectors.empty() ? endOfChain : file.miniFatSectors.front());
  put32(bytes, 0x40, static_cast<std::uint32_t>(miniFatCount));
  put32(bytes, 0x44, file.difatSectors.empty() ? endOfChain : file.difatSectors.front());
  put32(bytes, 0x48, static_cast<std::uint32_t>(difatCount));
  // A lower headerDifatSlots leaves header slots free and moves FAT sectors into the DIFAT; with
  // 0, even a single FAT sector needs a DIFAT sector.
  for (std::size_t slot = 0; slot < 109; ++slot)
    put32(bytes, 0x4C + slot * 4, slot < headerSlots && slot < fatCount ? file.fatSectors[slot] : freeSector);

  // DIFAT sectors list the FAT sectors that the header has no slot for.
  std::size_t listed = std::min(headerSlots, fatCount);
  for (std::size_t d = 0; d < difatCount; ++d) {
    std::uint64_t base = file.sectorOffset(file.difatSectors[d]);
    // Stops one slot early, because the last slot of each DIFAT sector holds the number of the
    // next one.
    for (std::size_t k = 0; k + 1 < perSector; ++k)
      put32(bytes, base + k * 4, listed < fatCount ? file.fatSectors[listed++] : freeSector);
    put32(bytes, base + (perSector - 1) * 4, d + 1 < difatCount ? file.difatSectors[d + 1] : endOfChain);
  }
  for (std::size_t s = 0; s < fat.size(); ++s)
    put32(bytes, file.sectorOffset(file.fatSectors[s / perSector]) + (s % perSector) * 4, fat[s]);
  for (std::size_t m = 0; m < miniFat.size(); ++m)
    put32(bytes, file.sectorOffset(file.miniFatSectors[m / perSector]) + (m % perSector) * 4, miniFat[m]);

  // Directory: unused slots are free entries with no links.
  const std::size_t slots = dirCount * (sectorSize / 128);
  for (std::size_t id = 0; id < slots; ++id) {
    std::uint64_t at = file.entryOffset(static_cast<std::uint32_t>(id));
    // The links must be written even here, since the zero fill would make them point to entry 0,
    // the root.
    if (id >= flat.size()) {
      put32(bytes, at + 68, noStream);
      put32(bytes, at + 72, noStream);
      put32(bytes, at + 76, noStream);
      continue;
    }
    const Flat& entry = flat[id];
    const std::u16string& name = id == 0 ? u"Root Entry" : entry.node->name;
    std::size_t units = std::min<std::size_t>(name.size(), 31);
    for (std::size_t k = 0; k < units; ++k) put16(bytes, at + k * 2, name[k]);
    // The length is in bytes and counts the terminating zero, so the ten letters and space of the
    // root's name give 22. Names are cut at 31 units to leave room for that zero.
    put16(bytes, at + 64, static_cast<std::uint16_t>((units + 1) * 2));
    bytes[at + 66] = id == 0 ? 5 : entry.node->storage ? 1 : 2;
    bytes[at + 67] = 1;  // black
    put32(bytes, at + 68, entry.left);
    put32(bytes, at + 72, entry.right);
    put32(bytes, at + 76, entry.child);
    put32(bytes, at + 116, entry.start);
    put32(bytes, at + 120, static_cast<std::uint32_t>(entry.size));
    put32(bytes, at + 124, static_cast<std::uint32_t>(entry.size >> 32));
    // Uses the full path, not the cut name, so lookups by path still work for long names. If two
    // siblings share a name, the later one is found.
    file.entryIds[entry.path] = static_cast<std::uint32_t>(id);
  }
  return file;
}

}  // namespace letterwise::test
