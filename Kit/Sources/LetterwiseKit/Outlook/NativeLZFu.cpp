#include "LetterwiseKit/Outlook/NativeLZFu.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"

namespace letterwise::NativeLZFu {
namespace {

// The dictionary every compressed stream starts from: an RTF prologue both sides know.
constexpr std::string_view prebuf =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n"
    "\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(prebuf.size() == 207);

constexpr std::uint32_t magicStored = 0x414C454D;      // "MELA"
constexpr std::uint32_t magicCompressed = 0x75465A4C;  // "LZFu"
constexpr std::size_t dictionarySize = 4096;

std::string hex8(std::uint32_t value) {
  char digits[8];
  auto [end, ec] = std::to_chars(digits, digits + 8, value, 16);
  (void)ec;
  std::string text(digits, end);
  return std::string(8 - text.size(), '0') + text;
}

// The most that `count` bytes after the header can make: a control byte and eight back
// references of two bytes, each for at most 17 bytes, is 136 bytes from 17. The stream stops
// there whatever its header declares, which is also all the output it needs room for.
std::size_t mostFrom(std::size_t count) { return 8 * count; }

// `limit` is the most output wanted; the header's raw size is one such limit.
Bytes inflate(ByteView input, std::size_t end, std::size_t limit) {
  std::array<std::uint8_t, dictionarySize> dictionary{};
  std::copy(prebuf.begin(), prebuf.end(), dictionary.begin());
  std::size_t write = prebuf.size();
  Bytes out(limit);
  std::size_t length = 0;
  auto emit = [&](std::uint8_t byte) {
    out[length++] = byte;
    dictionary[write] = byte;
    write = (write + 1) % dictionarySize;
  };
  std::size_t at = 16;
  // Every pass consumes at least one input byte, so the input length bounds the loop.
  auto run = [&] {
    while (at < end && length < limit) {
      const std::uint8_t control = input[at++];
      for (int bit = 0; bit < 8 && at < end && length < limit; ++bit) {
        if (!(control & (1 << bit))) {
          emit(input[at++]);
          continue;
        }
        if (end - at < 2) return;
        const std::size_t offset = (static_cast<std::size_t>(input[at]) << 4) | (input[at + 1] >> 4);
        // What the limit cuts off is never read, so the dictionary need not have it either.
        const std::size_t count = std::min<std::size_t>((input[at + 1] & 0x0F) + 2, limit - length);
        at += 2;
        if (offset == write) return;
        for (std::size_t k = 0; k < count; ++k) emit(dictionary[(offset + k) % dictionarySize]);
      }
    }
  };
  run();
  out.resize(length);
  return out;
}

}  // namespace

Bytes decompress(ByteView stream, std::optional<std::size_t> maxOutput) {
  if (stream.size() < 16)
    throw MailParseError("compressed RTF stream is " + std::to_string(stream.size()) +
                         " bytes, need at least a 16-byte header");
  const ByteReader header(stream.first(16));
  const std::uint32_t compressedSize = *header.u32le(0);
  const std::uint32_t rawSize = *header.u32le(4);
  const std::uint32_t magic = *header.u32le(8);
  if (magic == magicStored) {
    std::size_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(rawSize) + 16, stream.size());
    end = std::min(end, 16 + std::min(maxOutput.value_or(maxDecompressedBytes), maxDecompressedBytes));
    return Bytes(stream.begin() + 16, stream.begin() + static_cast<std::ptrdiff_t>(end));
  }
  if (magic != magicCompressed) throw MailParseError("unknown compressed-RTF magic 0x" + hex8(magic));
  const std::uint64_t claimedEnd = static_cast<std::uint64_t>(compressedSize) + 4;
  const std::size_t end = compressedSize > 12 && claimedEnd < stream.size() ? claimedEnd : stream.size();
  std::size_t limit = std::min({maxOutput.value_or(maxDecompressedBytes), maxDecompressedBytes, mostFrom(end - 16)});
  if (rawSize > 0) limit = std::min<std::size_t>(limit, rawSize);
  return inflate(stream, end, limit);
}

bool stoppedAtCeiling(ByteView stream, std::size_t decompressedSize) {
  return decompressedSize == maxDecompressedBytes && stream.size() >= 16 &&
         *ByteReader(stream.first(16)).u32le(4) != maxDecompressedBytes;
}

}  // namespace letterwise::NativeLZFu
