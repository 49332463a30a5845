#include "LetterwiseKit/Containers/ZipDirectory.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "LetterwiseKit/Text/ByteReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::ZipDirectory {
namespace {

constexpr std::uint32_t endOfDirectorySignature = 0x06054B50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064B50;
constexpr std::uint32_t zip64EndSignature = 0x06064B50;
constexpr std::uint32_t centralHeaderSignature = 0x02014B50;
constexpr std::uint32_t localHeaderSignature = 0x04034B50;
constexpr std::int64_t endRecordSize = 22;
// The end record plus the longest comment it may carry.
constexpr std::int64_t endRecordSearchSpan = endRecordSize + 65535;
// ZIP64 high halves are kept below this so that offsets stay far from overflowing.
constexpr std::uint32_t zip64HighLimit = 0x7FFF;

constexpr std::uint16_t encryptedFlag = 1u << 0;
constexpr std::uint16_t dataDescriptorFlag = 1u << 3;
constexpr std::uint16_t utf8NameFlag = 1u << 11;

// Offsets here are signed (the ZIP64 locator sits before the end record); a read that would
// reach outside the bytes gives nothing, and the caller stops there.
class Reader {
 public:
  explicit Reader(ByteView bytes) : bytes_(bytes) {}

  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

  std::optional<std::uint16_t> u16(std::int64_t offset) const {
    return offset < 0 ? std::nullopt : bytes_.u16le(static_cast<std::uint64_t>(offset));
  }

  std::optional<std::uint32_t> u32(std::int64_t offset) const {
    return offset < 0 ? std::nullopt : bytes_.u32le(static_cast<std::uint64_t>(offset));
  }

  // Names without the UTF-8 flag are read as ISO 8859-1: each byte is the code point of
  // the same value, so a name never turns into another code page's guess.
  std::optional<std::string> name(std::int64_t offset, std::int64_t length, bool utf8) const {
    if (offset < 0 || length < 0 || !bytes_.contains(static_cast<std::uint64_t>(offset), static_cast<std::uint64_t>(length)))
      return std::nullopt;
    auto raw = bytes_.bytes().subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    if (utf8) return validUtf8(raw);
    std::string text;
    text.reserve(raw.size());
    for (std::uint8_t byte : raw) appendCodePoint(text, byte);
    return text;
  }

 private:
  ByteReader bytes_;
};

std::optional<std::int64_t> findEndRecord(const Reader& r) {
  std::int64_t n = r.size();
  if (n < endRecordSize) return std::nullopt;
  std::int64_t lowest = std::max<std::int64_t>(0, n - endRecordSearchSpan);
  for (std::int64_t p = n - endRecordSize; p >= lowest; --p)
    if (r.u32(p) == endOfDirectorySignature) return p;
  return std::nullopt;
}

std::optional<std::uint64_t> wide(const Reader& r, std::int64_t offset) {
  auto low = r.u32(offset);
  auto high = r.u32(offset + 4);
  if (!low || !high || *high >= zip64HighLimit) return std::nullopt;
  return (static_cast<std::uint64_t>(*high) << 32) | *low;
}

struct DirectoryPosition {
  std::uint64_t total;
  std::uint64_t start;
};

// The ZIP64 values replace the 16- and 32-bit ones only when every read and test passes.
std::optional<DirectoryPosition> zip64Position(const Reader& r, std::int64_t endRecord) {
  if (r.u32(endRecord - 20) != zip64LocatorSignature) return std::nullopt;
  auto recordOffset = wide(r, endRecord - 12);
  if (!recordOffset) return std::nullopt;
  auto record = static_cast<std::int64_t>(*recordOffset);
  if (r.u32(record) != zip64EndSignature) return std::nullopt;
  auto total = wide(r, record + 32);
  auto start = wide(r, record + 48);
  if (!total || !start) return std::nullopt;
  return DirectoryPosition{*total, *start};
}

std::optional<Listing> readCentralDirectory(const Reader& r, std::int64_t endRecord, std::size_t limit) {
  auto total16 = r.u16(endRecord + 10);
  auto start32 = r.u32(endRecord + 16);
  if (!total16 || !start32) return std::nullopt;
  DirectoryPosition position{*total16, *start32};
  if (*total16 == 0xFFFF || *start32 == 0xFFFFFFFF)
    if (auto zip64 = zip64Position(r, endRecord)) position = *zip64;

  std::uint64_t count = std::min<std::uint64_t>(position.total, limit);
  Listing listing;
  listing.truncated = position.total > limit;
  // The start fits in 47 bits and every step adds at most 3 × 65535 + 46, so p never
  // overflows before a read past the end stops the loop.
  auto p = static_cast<std::int64_t>(position.start);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (r.u32(p) != centralHeaderSignature) break;
    auto flags = r.u16(p + 8);
    auto nameLength = r.u16(p + 28);
    auto extraLength = r.u16(p + 30);
    auto commentLength = r.u16(p + 32);
    if (!flags || !nameLength || !extraLength || !commentLength) break;
    auto name = r.name(p + 46, *nameLength, (*flags & utf8NameFlag) != 0);
    if (!name) break;
    listing.entries.push_back({std::move(*name), (*flags & encryptedFlag) != 0});
    p += 46 + *nameLength + *extraLength + *commentLength;
  }
  if (position.total != 0 && listing.entries.empty()) return std::nullopt;
  return listing;
}

Listing walkLocalHeaders(const Reader& r, std::size_t limit) {
  Listing listing;
  std::int64_t p = 0;
  // Each step moves forward by at least 30 bytes, and the list is capped at the limit.
  while (listing.entries.size() < limit) {
    if (r.u32(p) != localHeaderSignature) break;
    auto flags = r.u16(p + 6);
    auto compressedSize = r.u32(p + 18);
    auto nameLength = r.u16(p + 26);
    auto extraLength = r.u16(p + 28);
    if (!flags || !compressedSize || !nameLength || !extraLength) break;
    auto name = r.name(p + 30, *nameLength, (*flags & utf8NameFlag) != 0);
    if (!name) break;
    listing.entries.push_back({std::move(*name), (*flags & encryptedFlag) != 0});
    // With a data descriptor the sizes follow the data, so the next header cannot be found.
    if (*flags & dataDescriptorFlag) {
      listing.truncated = true;
      return listing;
    }
    p += 30 + std::int64_t{*nameLength} + *extraLength + *compressedSize;
  }
  listing.truncated = listing.entries.size() >= limit;
  return listing;
}

}  // namespace

Listing read(ByteView archive, std::size_t limit) {
  Reader r(archive);
  if (auto endRecord = findEndRecord(r))
    if (auto listing = readCentralDirectory(r, *endRecord, limit)) return *listing;
  return walkLocalHeaders(r, limit);
}

}  // namespace letterwise::ZipDirectory
