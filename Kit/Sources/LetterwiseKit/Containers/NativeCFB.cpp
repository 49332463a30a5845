#include "LetterwiseKit/Containers/NativeCFB.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

constexpr std::uint32_t maxRegularSector = 0xFFFFFFFA;
constexpr std::uint32_t noStream = 0xFFFFFFFF;
constexpr std::size_t warningCap = 1000;
// A chain or DIFAT walk never runs past this many sectors, whatever the tables say.
constexpr std::uint64_t sectorWalkCap = 0x400000;
constexpr std::size_t headerDifatSlots = 109;
constexpr int miniSectorSize = 64;
constexpr double miniStreamCutoff = 4096;
constexpr std::size_t warningPathNames = 8;

const char* const stepBudgetSentence =
    "compound file is inconsistent: its sector chains are longer than the file allows";
const char* const copyBudgetSentence = "compound file is inconsistent: its streams claim more data than the file holds";

std::string num(std::uint64_t value) { return std::to_string(value); }

// A chain is walked only as far as the bytes it is read for: damage past them loses nothing.
std::uint64_t sectorsFor(double bytes, int sectorSize) {
  return static_cast<std::uint64_t>(std::ceil(bytes / sectorSize));
}

// The fixed 512-byte header at the start of every compound file, little-endian throughout.
struct Header {
  std::uint16_t version;
  std::uint16_t sectorShift;
  std::uint16_t miniSectorShift;
  std::uint32_t fatSectorCount;
  std::uint32_t firstDirectorySector;
  std::uint32_t miniStreamCutoff;
  std::uint32_t firstMiniFatSector;
  std::uint32_t miniFatSectorCount;
  std::uint32_t firstDifatSector;
  std::uint32_t difatSectorCount;
  std::array<std::uint32_t, headerDifatSlots> difat;
};

// `file` holds at least the header's 512 bytes.
Header readHeader(const ByteReader& file) {
  auto u16 = [&](std::uint64_t at) { return file.readZeroPadded<std::uint16_t>(at, ByteOrder::littleEndian); };
  auto u32 = [&](std::uint64_t at) { return file.readZeroPadded<std::uint32_t>(at, ByteOrder::littleEndian); };
  Header header{u16(0x1A), u16(0x1E), u16(0x20), u32(0x2C), u32(0x30), u32(0x38),
                u32(0x3C), u32(0x40), u32(0x44), u32(0x48), {}};
  for (std::size_t slot = 0; slot < headerDifatSlots; ++slot) header.difat[slot] = u32(0x4C + slot * 4);
  return header;
}

}  // namespace

NativeCFB::NativeCFB(ByteView file, Reading reading)
    : file_(file), warnings_(warningCap), lateWarnings_(warningCap) {
  const std::size_t length = file_.size();
  if (length < 512)
    throw MailParseError("file is " + num(length) + " bytes, too short to be a compound file (need 512)");
  static constexpr std::array<std::uint8_t, 8> signature{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!std::equal(signature.begin(), signature.end(), file.begin()))
    throw MailParseError("not a compound file: missing D0 CF 11 E0 A1 B1 1A E1 signature");
  const Header header = readHeader(file_);
  version_ = header.version;
  sectorSize_ = chooseSectorSize(header.version, header.sectorShift, header.firstDirectorySector);
  entriesPerSector_ = static_cast<std::uint32_t>(sectorSize_ / 4);
  sectorCount_ = length > static_cast<std::size_t>(sectorSize_) ? (length - sectorSize_) / sectorSize_ : 0;

  stepBudget_ = static_cast<std::int64_t>(length / 8) + 100000;
  copyBudget_ = static_cast<std::int64_t>(length) * 4 + 4194304;

  if (header.miniSectorShift != 6)
    warn("unusual mini sector shift " + num(header.miniSectorShift) + "; assuming 6 (64-byte mini sectors)");
  if (header.miniStreamCutoff != 4096)
    warn("mini stream cutoff is " + num(header.miniStreamCutoff) + ", not 4096; using 4096");

  // Free slots may sit between used ones; every used slot counts, in slot order.
  for (std::uint32_t value : header.difat)
    if (value <= maxRegularSector) difat_.push_back(value);
  readDifat(header.firstDifatSector, header.difatSectorCount);
  if (header.fatSectorCount != 0 && header.fatSectorCount < difat_.size()) difat_.resize(header.fatSectorCount);

  fatCount_ = static_cast<std::uint64_t>(difat_.size()) * entriesPerSector_;
  if (fatCount_ == 0) throw MailParseError("compound file has an empty FAT");

  miniFatSectors_ =
      chain(header.firstMiniFatSector, fatCount_, false, UINT64_MAX, [] { return std::string("MiniFAT"); });
  if (header.miniFatSectorCount != 0 && header.miniFatSectorCount != miniFatSectors_.size())
    warn("header claims " + num(header.miniFatSectorCount) + " MiniFAT sectors, chain walked " +
         num(miniFatSectors_.size()));
  miniFatCount_ = static_cast<std::uint64_t>(miniFatSectors_.size()) * entriesPerSector_;

  dirSectors_ = chain(header.firstDirectorySector, fatCount_, false, UINT64_MAX, [] { return std::string("directory"); });
  entryCount_ = static_cast<std::uint64_t>(dirSectors_.size()) * (sectorSize_ / 128);
  if (entryCount_ == 0) throw MailParseError("compound file has no directory entries");

  const std::uint8_t rootType = u8(entryOffset(0) + 66);
  if (rootType != 5)
    throw MailParseError("first directory entry is not the root (object type " + num(rootType) + ")");

  buildTree();
  if (reading == Reading::whole) findDuplicatePaths();
  parsing_ = false;
}

// Version 3 files have 512-byte sectors and version 4 files 4096-byte ones, and the sector
// shift must say the same. Where the two disagree, one of them was damaged: the size under
// which the first directory sector begins with the root entry is the one the file was
// written with.
int NativeCFB::chooseSectorSize(std::uint16_t version, std::uint16_t shift, std::uint32_t firstDirectorySector) {
  const int byVersion = version == 3 ? 512 : version == 4 ? 4096 : 0;
  const int byShift = shift == 9 ? 512 : shift == 12 ? 4096 : 0;
  if (byVersion == 0 && byShift == 0)
    throw MailParseError("unsupported sector shift " + num(shift) + " (expected 9 for v3 or 12 for v4)");
  if (byVersion == byShift) return byShift;
  auto rootAt = [&](int size) {
    const std::uint64_t at = (static_cast<std::uint64_t>(firstDirectorySector) + 1) * static_cast<std::uint64_t>(size);
    return file_.readZeroPadded<std::uint8_t>(at + 66, ByteOrder::littleEndian) == 5;
  };
  int size = byVersion != 0 ? byVersion : byShift;
  if (!rootAt(size) && byVersion != 0 && byShift != 0 && rootAt(byShift)) size = byShift;
  warn("the header gives version " + num(version) + " and sector shift " + num(shift) + "; reading " + num(size) +
       "-byte sectors");
  return size;
}

template <std::unsigned_integral T>
T NativeCFB::little(std::uint64_t offset) const {
  if (!file_.contains(offset, sizeof(T))) readPastEnd_ = true;
  return file_.readZeroPadded<T>(offset, ByteOrder::littleEndian);
}

std::uint8_t NativeCFB::u8(std::uint64_t offset) const { return little<std::uint8_t>(offset); }
std::uint16_t NativeCFB::u16(std::uint64_t offset) const { return little<std::uint16_t>(offset); }
std::uint32_t NativeCFB::u32(std::uint64_t offset) const { return little<std::uint32_t>(offset); }

void NativeCFB::warn(std::string text) {
  (parsing_ ? warnings_ : lateWarnings_).add(std::move(text));
}

void NativeCFB::spendStep() {
  if (--stepBudget_ < 0) throw MailParseError(stepBudgetSentence);
}

void NativeCFB::spendCopy(std::int64_t length) {
  copyBudget_ -= length;
  if (copyBudget_ < 0) throw MailParseError(copyBudgetSentence);
}

void NativeCFB::readDifat(std::uint32_t firstDifatSector, std::uint32_t headerDifatCount) {
  if (firstDifatSector > maxRegularSector) {
    if (headerDifatCount != 0) warn("header claims " + num(headerDifatCount) + " DIFAT sectors, walked 0");
    return;
  }
  std::unordered_set<std::uint32_t> visited;
  std::uint32_t sector = firstDifatSector;
  for (std::uint64_t walked = 0; walked < sectorWalkCap; ++walked) {
    if (!visited.insert(sector).second) {
      warn("DIFAT chain loops at sector " + num(sector) + "; stopping");
      break;
    }
    if (sector >= sectorCount_) {
      warn("DIFAT sector " + num(sector) + " is past end of file; stopping");
      break;
    }
    const std::uint64_t base = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    for (std::uint32_t i = 0; i + 1 < entriesPerSector_; ++i) {
      std::uint32_t value = u32(base + i * 4);
      if (value <= maxRegularSector) difat_.push_back(value);
    }
    sector = u32(base + (entriesPerSector_ - 1) * 4);
    if (sector > maxRegularSector) break;
  }
  if (headerDifatCount != 0 && headerDifatCount != visited.size())
    warn("header claims " + num(headerDifatCount) + " DIFAT sectors, walked " + num(visited.size()));
}

std::uint32_t NativeCFB::fatEntry(std::uint32_t i) const {
  const std::uint32_t index = i / entriesPerSector_;
  if (index >= difat_.size()) return noStream;
  return u32((static_cast<std::uint64_t>(difat_[index]) + 1) * sectorSize_ + (i % entriesPerSector_) * 4);
}

std::uint32_t NativeCFB::miniFatEntry(std::uint32_t i) const {
  const std::uint32_t index = i / entriesPerSector_;
  if (index >= miniFatSectors_.size()) return noStream;
  return u32((static_cast<std::uint64_t>(miniFatSectors_[index]) + 1) * sectorSize_ + (i % entriesPerSector_) * 4);
}

template <typename What>
std::vector<std::uint32_t> NativeCFB::chain(std::uint32_t start, std::uint64_t tableCount, bool mini,
                                            std::uint64_t maxCount, What what) {
  std::vector<std::uint32_t> sectors;
  if (start > maxRegularSector) return sectors;
  std::unordered_set<std::uint32_t> seen;
  std::uint32_t current = start;
  while (sectors.size() < sectorWalkCap) {
    if (sectors.size() >= maxCount) break;
    if (seen.count(current)) {
      warn(what() + " chain loops at sector " + num(current) + "; truncating");
      break;
    }
    if (current >= tableCount) {
      warn(what() + " chain leaves the allocation table at " + num(current));
      break;
    }
    spendStep();
    seen.insert(current);
    sectors.push_back(current);
    current = mini ? miniFatEntry(current) : fatEntry(current);
    if (current > maxRegularSector) break;
  }
  return sectors;
}

std::uint64_t NativeCFB::entryOffset(std::uint32_t e) const {
  const std::uint32_t perSector = static_cast<std::uint32_t>(sectorSize_ / 128);
  const std::uint64_t sector = dirSectors_[e / perSector];
  return (sector + 1) * sectorSize_ + static_cast<std::uint64_t>(e % perSector) * 128;
}

NativeCFB::Links NativeCFB::links(std::uint32_t e) const {
  const std::uint64_t at = entryOffset(e);
  return {u8(at + 66), u32(at + 68), u32(at + 72), u32(at + 76)};
}

double NativeCFB::declaredSize(std::uint32_t e) const {
  const std::uint64_t at = entryOffset(e);
  double size = u32(at + 120);
  // Version 3 writers were allowed to leave the high half of the size uninitialised.
  if (sectorSize_ == 4096) size += static_cast<double>(u32(at + 124)) * 4294967296.0;
  return size;
}

NativeCFB::Entry NativeCFB::makeEntry(std::uint32_t e, int parent) const {
  const std::uint64_t at = entryOffset(e);
  Entry entry;
  entry.id = static_cast<int>(e);
  const std::uint16_t nameBytes = u16(at + 64);
  if (nameBytes >= 3) {
    const std::size_t units = std::min<std::size_t>(31, (nameBytes - 1) / 2);
    // Gathered first and stored in one piece: a directory of many thousand entries would
    // otherwise grow each name a few times over. A name inside the file is read straight from
    // its bytes; one that the end of the file cuts off reads as zeros from there.
    std::array<char16_t, 31> units16{};
    const bool inside = file_.contains(at, units * 2);
    const std::uint8_t* raw = file_.bytes().data() + (inside ? at : 0);
    std::size_t length = 0;
    for (; length < units; ++length) {
      const char16_t unit =
          inside ? static_cast<char16_t>(raw[length * 2] | raw[length * 2 + 1] << 8) : u16(at + length * 2);
      if (unit == 0) break;
      units16[length] = unit;
    }
    entry.name.assign(units16.data(), length);
  }
  const std::uint8_t type = u8(at + 66);
  entry.type = type == 5 ? EntryType::root : type == 1 ? EntryType::storage : EntryType::stream;
  entry.size = entry.type == EntryType::stream ? declaredSize(e) : 0;
  entry.startSector = u32(at + 116);
  entry.parent = parent;
  return entry;
}

void NativeCFB::buildTree() {
  std::vector<bool> entered(entryCount_, false);
  entered[0] = true;
  // As many as the directory has slots: bounded by the file's size, and a message of many
  // attachments would otherwise move its entries a dozen times over.
  entries_.reserve(entryCount_);
  entries_.push_back(makeEntry(0, -1));
  std::vector<Frame> stack;
  if (auto frame = frameFor(0, entered)) stack.push_back(std::move(*frame));
  // Each entry is entered at most once, so the stack and the entries are bounded by the
  // directory's size.
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next >= top.ids.size()) {
      stack.pop_back();
      continue;
    }
    const std::uint32_t id = top.ids[top.next++];
    const int parent = top.entryIndex;
    entries_.push_back(makeEntry(id, parent));
    const int index = static_cast<int>(entries_.size() - 1);
    entries_[parent].children.push_back(index);
    if (entries_[index].type == EntryType::storage)
      if (auto frame = frameFor(index, entered)) stack.push_back(std::move(*frame));
  }
}

std::optional<NativeCFB::Frame> NativeCFB::frameFor(int entryIndex, std::vector<bool>& entered) {
  const std::uint32_t child = links(static_cast<std::uint32_t>(entries_[entryIndex].id)).child;
  if (child == noStream || child >= entryCount_) return std::nullopt;
  Frame frame{entryIndex, collectSiblings(child, entered), 0};
  // Every sibling collected becomes a child of the entry.
  entries_[entryIndex].children.reserve(frame.ids.size());
  return frame;
}

// In-order walk of one storage's sibling tree with an explicit stack, so that no nesting
// can exhaust the call stack.
std::vector<std::uint32_t> NativeCFB::collectSiblings(std::uint32_t start, std::vector<bool>& entered) {
  // An entry's links are read once, when it is entered, and kept beside it until its right
  // sibling is walked.
  struct Entered {
    std::uint32_t id;
    Links links;
  };
  std::vector<std::uint32_t> order;
  std::vector<Entered> pending;
  auto enter = [&](std::uint32_t n) -> std::optional<Entered> {
    if (n == noStream || n >= entryCount_) return std::nullopt;
    if (entered[n]) {
      warn("directory entry " + num(n) + " appears twice; ignoring the repeat");
      return std::nullopt;
    }
    spendStep();
    entered[n] = true;
    // Below the root only storages and streams belong; a free entry hides everything below
    // it, and so does an entry of any other type, whose links cannot be trusted either.
    const Links read = links(n);
    if (read.type == 1 || read.type == 2) return Entered{n, read};
    if (read.type != 0) warn("directory entry " + num(n) + " has the object type " + num(read.type) + "; left out");
    return std::nullopt;
  };
  std::optional<Entered> current = enter(start);
  while (true) {
    while (current) {
      pending.push_back(*current);
      current = enter(current->links.left);
    }
    if (pending.empty()) break;
    const Entered n = pending.back();
    pending.pop_back();
    order.push_back(n.id);
    current = enter(n.links.right);
  }
  return order;
}

// A warning names at most the last few storages of a path: a crafted file of deep paths and
// many duplicates would otherwise carry megabytes of names in every sentence.
std::string NativeCFB::pathString(int index) const {
  std::vector<const JSString*> names;
  int at = index;
  for (; at > 0 && names.size() < warningPathNames; at = entries_[at].parent) names.push_back(&entries_[at].name);
  std::string path = at > 0 ? "\u2026/" : "";
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) path += '/';
    path += utf16ToUtf8(**it);
  }
  return path;
}

namespace {

// A node of the path tree and the name of one of its children, a view into an entry's name.
struct ChildKey {
  int node;
  JSStringView name;
  bool operator==(const ChildKey&) const = default;
};

struct ChildKeyHash {
  std::size_t operator()(const ChildKey& key) const {
    return std::hash<JSStringView>{}(key.name) * 31 + static_cast<std::size_t>(key.node);
  }
};

}  // namespace

// Looked up once per entry: a hash, not an ordered tree, so that a file of many thousands of
// storages does not pay a string comparison per level for each.
void NativeCFB::findDuplicatePaths() {
  std::unordered_map<ChildKey, int, ChildKeyHash> nodes;
  nodes.reserve(entries_.size());
  std::vector<int> nodeOfEntry(entries_.size(), 0);
  std::vector<bool> ended{true};  // node 0 is the root's
  for (std::size_t i = 1; i < entries_.size(); ++i) {
    int node = nodeOfEntry[entries_[i].parent];
    const JSString& name = entries_[i].name;
    std::size_t from = 0;
    while (true) {
      std::size_t slash = name.find(u'/', from);
      const JSStringView segment =
          JSStringView(name).substr(from, slash == JSString::npos ? JSString::npos : slash - from);
      auto [it, inserted] = nodes.try_emplace(ChildKey{node, segment}, static_cast<int>(ended.size()));
      if (inserted) ended.push_back(false);
      node = it->second;
      if (slash == JSString::npos) break;
      from = slash + 1;
    }
    nodeOfEntry[i] = node;
    if (ended[node]) {
      if (!warnings_.full()) warn("duplicate path \"" + pathString(static_cast<int>(i)) + "\"; keeping the first");
    } else {
      ended[node] = true;
    }
  }
}

const std::vector<std::uint32_t>& NativeCFB::miniStreamChain() {
  if (!miniStreamSectors_) {
    auto sectors = chain(entries_[0].startSector, fatCount_, false, UINT64_MAX, [] { return std::string("mini stream"); });
    const std::uint64_t capacity = static_cast<std::uint64_t>(sectors.size()) * sectorSize_;
    const double declared = declaredSize(0);
    miniStreamLength_ = declared > 0 && declared <= static_cast<double>(capacity) ? static_cast<std::uint64_t>(declared)
                                                                                  : capacity;
    miniStreamSectors_ = std::move(sectors);
  }
  return *miniStreamSectors_;
}

Bytes NativeCFB::readStream(int index, std::optional<std::int64_t> maxBytes) {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) throw MailParseError("no such directory entry");
  const Entry& entry = entries_[index];
  if (entry.type != EntryType::stream)
    throw MailParseError("\"" + utf16ToUtf8(entry.name) + "\" is a " +
                         (entry.type == EntryType::root ? "root" : "storage") + ", not a stream");
  if (entry.size == 0) return {};
  // The entries stay as they are once the directory is read, so the halves may hold `entry`.
  const std::int64_t limit = maxBytes ? std::max<std::int64_t>(0, *maxBytes) : 0;
  return entry.size < miniStreamCutoff ? readMiniStream(entry, maxBytes, limit)
                                       : readRegularStream(entry, maxBytes, limit);
}

// A small stream lives in 64-byte mini sectors inside the mini stream, itself a chain of
// regular sectors: each byte is found through both chains.
Bytes NativeCFB::readMiniStream(const Entry& entry, std::optional<std::int64_t> maxBytes, std::int64_t limit) {
  const std::uint64_t maxSectors =
      sectorsFor(maxBytes ? std::min(entry.size, static_cast<double>(limit)) : entry.size, miniSectorSize);
  auto sectors = chain(entry.startSector, miniFatCount_, true, maxSectors,
                       [&] { return "mini stream \"" + utf16ToUtf8(entry.name) + "\""; });
  std::uint64_t length =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(entry.size), sectors.size() * miniSectorSize);
  if (maxBytes) length = std::min<std::uint64_t>(length, static_cast<std::uint64_t>(limit));
  spendCopy(static_cast<std::int64_t>(length));
  const auto& container = miniStreamChain();
  Bytes out(length, 0);
  for (std::uint64_t k = 0; k < length; ++k) {
    const std::uint64_t position = static_cast<std::uint64_t>(sectors[k / miniSectorSize]) * miniSectorSize +
                                   k % miniSectorSize;
    if (position >= miniStreamLength_) continue;
    const std::uint64_t hostIndex = position / sectorSize_;
    if (hostIndex >= container.size()) continue;
    out[k] = u8((static_cast<std::uint64_t>(container[hostIndex]) + 1) * sectorSize_ + position % sectorSize_);
  }
  return out;
}

// A large stream is its own chain of regular sectors, copied a sector at a time.
Bytes NativeCFB::readRegularStream(const Entry& entry, std::optional<std::int64_t> maxBytes, std::int64_t limit) {
  const double size = entry.size;
  const std::uint64_t maxSectors =
      sectorsFor(maxBytes ? std::min(size, static_cast<double>(limit)) : size, sectorSize_);
  auto sectors = chain(entry.startSector, fatCount_, false, maxSectors,
                       [&] { return "stream \"" + utf16ToUtf8(entry.name) + "\""; });
  const std::uint64_t chainBytes = static_cast<std::uint64_t>(sectors.size()) * sectorSize_;
  std::uint64_t length;
  if (maxBytes && size >= static_cast<double>(limit) && chainBytes >= static_cast<std::uint64_t>(limit)) {
    length = static_cast<std::uint64_t>(limit);
  } else if (size > static_cast<double>(chainBytes)) {
    length = chainBytes;
    warn("stream \"" + utf16ToUtf8(entry.name) + "\" declares " + NJS::numberString(size) +
         " bytes but its chain yields " + num(chainBytes));
  } else {
    length = static_cast<std::uint64_t>(size);
  }
  spendCopy(static_cast<std::int64_t>(length));
  Bytes out(length, 0);
  for (std::size_t s = 0; s < sectors.size(); ++s) {
    const std::uint64_t at = static_cast<std::uint64_t>(s) * sectorSize_;
    if (at >= length) break;
    const std::uint64_t take = std::min<std::uint64_t>(sectorSize_, length - at);
    const std::uint64_t from = (static_cast<std::uint64_t>(sectors[s]) + 1) * sectorSize_;
    if (!file_.contains(from, take)) readPastEnd_ = true;
    if (from >= file_.size()) continue;
    const std::uint64_t present = std::min<std::uint64_t>(take, file_.size() - from);
    std::copy_n(file_.bytes().begin() + static_cast<std::ptrdiff_t>(from), present,
                out.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return out;
}

}  // namespace letterwise
