/*
 * Builds a stored ZIP archive in memory: a local header and data for each entry, then the central
 * directory, the optional ZIP64 records and the end record. Offsets noted while the local headers
 * are written feed the directory, whose own start and size feed the end records. The writer itself
 * is left unchanged, so more entries can be added and the archive built again.
 */
#include "Support/ZipWriter.hpp"

namespace letterwise::test {
namespace {

void put16(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put32(Bytes& out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void put64(Bytes& out, std::uint64_t value) {
  put32(out, value & 0xFFFFFFFF);
  put32(out, value >> 32);
}
void putText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

}  // namespace

Bytes ZipWriter::build() const {
  Bytes out;
  std::vector<std::uint64_t> localOffsets;
  for (const auto& e : entries) {
    localOffsets.push_back(out.size());
    put32(out, 0x04034B50);
    put16(out, 20);  // version needed
    put16(out, e.flags);
    put16(out, 0);   // stored
    put32(out, 0);   // time and date
    put32(out, 0);   // CRC, never checked by the reader
    put32(out, e.data.size());
    put32(out, e.data.size());
    put16(out, e.name.size());
    put16(out, 0);
    putText(out, e.name);
    putText(out, e.data);
  }
  // Stopping here also leaves out the end record, so the comment and the claimed values have no
  // effect.
  if (!centralDirectory) return out;

  std::uint64_t start = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    put32(out, 0x02014B50);
    put16(out, 20);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, e.data.size());
    put32(out, e.data.size());
    put16(out, e.name.size());
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, localOffsets[i]);
    putText(out, e.name);
  }
  std::uint64_t size = out.size() - start;

  if (zip64) {
    std::uint64_t record = out.size();
    put32(out, 0x06064B50);
    // Counts what follows this field: 2 + 2 + 4 + 4 + 4 * 8 = 44 bytes.
    put64(out, 44);  // size of the rest of the record
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, size);
    put64(out, start);
    if (zip64Locator) {
      put32(out, 0x07064B50);
      put32(out, 0);
      // The locator points at the ZIP64 record, not at the directory.
      put64(out, record);
      put32(out, 1);
    }
  }

  put32(out, 0x06054B50);
  put16(out, 0);
  put16(out, 0);
  // A claimed total wins over the ZIP64 marker, and a claimed 0 counts as set. The ZIP64 record
  // above keeps the real count either way.
  std::uint64_t total = claimedTotal ? *claimedTotal : (zip64 ? 0xFFFF : entries.size());
  put16(out, total);
  put16(out, total);
  put32(out, size);
  put32(out, claimedStart ? *claimedStart : (zip64 ? 0xFFFFFFFF : start));
  put16(out, comment.size());
  putText(out, comment);
  return out;
}

}  // namespace letterwise::test
