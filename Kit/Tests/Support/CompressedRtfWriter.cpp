/*
 * Encodes RTF bytes in the compressed-RTF layout: a 16-byte header, then groups of a control byte
 * and up to eight items. Both writers build the body first because the header states its length,
 * and both track where the decoder's 4096-byte ring would be written next, since references name
 * ring positions.
 */
#include "CompressedRtfWriter.hpp"

namespace letterwise::test {
namespace {

void put32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back((value >> (8 * i)) & 0xFF);
}

}  // namespace

Bytes compressRtfLiterally(ByteView rtf, std::optional<std::uint32_t> rawSize) {
  Bytes body;
  // The ring starts with 207 preset bytes, so the first output byte lands at position 207.
  std::size_t write = 207;
  std::size_t i = 0;
  bool ended = false;
  while (!ended) {
    std::size_t controlAt = body.size();
    body.push_back(0);
    for (int bit = 0; bit < 8; ++bit) {
      if (i < rtf.size()) {
        body.push_back(rtf[i++]);
        write = (write + 1) % 4096;
        continue;
      }
      // The end marker: a reference to the current write position.
      body[controlAt] |= static_cast<std::uint8_t>(1 << bit);
      // Twelve bits of position, then four of length: for empty input 207 (0xCF) gives 0C F0 after
      // control byte 01.
      body.push_back(static_cast<std::uint8_t>(write >> 4));
      body.push_back(static_cast<std::uint8_t>((write & 0x0F) << 4));
      ended = true;
      break;
    }
  }
  Bytes out;
  // The size field leaves itself out but counts the other three header fields, hence 12.
  put32(out, static_cast<std::uint32_t>(body.size() + 12));
  put32(out, rawSize.value_or(static_cast<std::uint32_t>(rtf.size())));
  put32(out, 0x75465A4C);
  put32(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes compressedRtfRepeating(std::size_t size, std::uint32_t rawSize) {
  Bytes body;
  std::size_t write = 207;
  // A full group is 1 + 8 * 2 = 17 bytes; size 100 gives five groups, 85 bytes, and a size under
  // 17 only the header.
  while (body.size() + 17 <= size) {
    body.push_back(0xFF);
    for (int bit = 0; bit < 8; ++bit) {
      // One past the write position: never the end marker, always 17 bytes.
      const std::size_t offset = (write + 1) % 4096;
      body.push_back(static_cast<std::uint8_t>(offset >> 4));
      // The low four bits hold the length less 2, so 15 stands for 17.
      body.push_back(static_cast<std::uint8_t>(((offset & 0x0F) << 4) | 0x0F));
      write = (write + 17) % 4096;
    }
  }
  Bytes out;
  put32(out, static_cast<std::uint32_t>(body.size() + 12));
  put32(out, rawSize);
  put32(out, 0x75465A4C);
  put32(out, 0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace letterwise::test
