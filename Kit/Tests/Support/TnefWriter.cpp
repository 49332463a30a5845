/*
 * Builds TNEF byte streams in memory for tests. MapiProperties appends encoded properties to its
 * body and counts them; bytes() puts the count in front, and table() strings several such blocks
 * together. The resulting bytes can then serve as the data of one TnefWriter attribute. Numbers
 * are written low byte first throughout.
 */
#include "Support/TnefWriter.hpp"

#include "LetterwiseKit/Json/Base64.hpp"

namespace letterwise::test {
namespace {

void putU16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes a value count of one, the unpadded length, the bytes, then zeros. The padding goes by the
// size of the whole buffer, so that must be a multiple of four on entry: five bytes give 4 + 4 + 5
// = 13, filled up to 16.
void putPadded(Bytes& out, const Bytes& value) {
  putU32(out, 1);
  putU32(out, static_cast<std::uint32_t>(value.size()));
  out.insert(out.end(), value.begin(), value.end());
  while (out.size() % 4 != 0) out.push_back(0);
}

}  // namespace

void MapiProperties::unicode(std::uint16_t id, std::u16string_view text) {
  putU16(body_, 0x001F);
  putU16(body_, id);
  Bytes value;
  for (char16_t unit : text) putU16(value, unit);
  // The closing zero unit is part of the stored length: "ab" is written with length 6.
  putU16(value, 0);
  putPadded(body_, value);
  ++count_;
}

void MapiProperties::binary(std::uint16_t id, const Bytes& bytes) {
  putU16(body_, 0x0102);
  putU16(body_, id);
  putPadded(body_, bytes);
  ++count_;
}

void MapiProperties::object(std::uint16_t id, const Bytes& bytes) {
  putU16(body_, 0x000D);
  putU16(body_, id);
  putPadded(body_, bytes);
  ++count_;
}

void MapiProperties::integer(std::uint16_t id, std::uint32_t value) {
  putU16(body_, 0x0003);
  putU16(body_, id);
  putU32(body_, value);
  ++count_;
}

void MapiProperties::time(std::uint16_t id, double milliseconds) {
  putU16(body_, 0x0040);
  putU16(body_, id);
  // Turns milliseconds since 1970 into 100-nanosecond ticks since 1601, so 0 becomes
  // 116444736000000000. The sum must not be negative, as the target is unsigned.
  auto fileTime = static_cast<std::uint64_t>((milliseconds + 11644473600000.0) * 10000.0);
  putU32(body_, static_cast<std::uint32_t>(fileTime));
  putU32(body_, static_cast<std::uint32_t>(fileTime >> 32));
  ++count_;
}

Bytes MapiProperties::bytes() const {
  Bytes out;
  // Sized once: growing from the count's four bytes into the body is also what g++ 12 at -O3
  // takes for a read past those four bytes (stringop-overread).
  out.reserve(4 + body_.size());
  putU32(out, count_);
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

Bytes MapiProperties::table(const std::vector<MapiProperties>& rows) {
  Bytes out;
  putU32(out, static_cast<std::uint32_t>(rows.size()));
  for (const auto& row : rows) {
    Bytes block = row.bytes();
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

TnefWriter::TnefWriter() {
  putU32(bytes_, 0x223E9F78);
  putU16(bytes_, 0x0001);
}

void TnefWriter::attribute(std::uint8_t level, std::uint32_t tag, const Bytes& data) {
  bytes_.push_back(level);
  putU32(bytes_, tag);
  putU32(bytes_, static_cast<std::uint32_t>(data.size()));
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  // The checksum adds up the data bytes modulo 65536; level, tag and length stay out of it.
  std::uint16_t sum = 0;
  for (std::uint8_t byte : data) sum = static_cast<std::uint16_t>(sum + byte);
  putU16(bytes_, sum);
}

std::string base64(const Bytes& bytes) { return base64Encode(bytes); }

}  // namespace letterwise::test
