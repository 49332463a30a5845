/*
 * Tests the unpacking of compressed RTF: the 16-byte header, the stored and the compressed form,
 * and the limits on the output. Small streams are compared byte for byte, the large ones by size
 * alone. The size tests keep three limits apart: the raw size the header declares, the ceiling,
 * and the most that the stream's own bytes can make.
 */
#include "LetterwiseKit/Outlook/NativeLZFu.hpp"

#include <gtest/gtest.h>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;

// Returns an empty string when nothing is thrown, so a failure that does not happen shows up as a
// mismatch in the comparison.
std::string failure(const Bytes& bytes) {
  try {
    NativeLZFu::decompress(bytes);
  } catch (const MailParseError& error) {
    return error.description;
  }
  return "";
}

// Writes both sizes lowest byte first, then the magic and four zero bytes. The magic must be four
// characters long for the header to come to 16 bytes.
Bytes header(std::uint32_t compressed, std::uint32_t raw, std::string_view magic) {
  Bytes out;
  for (std::uint32_t v : {compressed, raw})
    for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
  out.insert(out.end(), magic.begin(), magic.end());
  out.insert(out.end(), 4, 0);
  return out;
}

TEST(NativeLZFuTests, HeaderFailures) {
  EXPECT_EQ(failure(Bytes(15, 0)), "compressed RTF stream is 15 bytes, need at least a 16-byte header");
  // The magic is read lowest byte first, so the letters A, B, C, D are reported as 0x44434241.
  EXPECT_EQ(failure(header(12, 0, "ABCD")), "unknown compressed-RTF magic 0x44434241");
  // The explicit length keeps the zero bytes, at which a plain string literal would end.
  EXPECT_EQ(failure(header(12, 0, std::string_view("\x01\0\0\0", 4))), "unknown compressed-RTF magic 0x00000001");
}

TEST(NativeLZFuTests, StoredFormReturnsTheBytesThatExist) {
  // The header declares 100 raw bytes but only 10 follow; the result is those 10, without padding
  // or a failure.
  Bytes stream = header(20, 100, "MELA");
  for (char c : std::string_view("{\\rtf1 hi}")) stream.push_back(static_cast<std::uint8_t>(c));
  EXPECT_EQ(NativeLZFu::decompress(stream), bytesOf("{\\rtf1 hi}"));
  Bytes shortRaw = header(20, 3, "MELA");
  shortRaw.insert(shortRaw.end(), {'a', 'b', 'c', 'd'});
  EXPECT_EQ(NativeLZFu::decompress(shortRaw), bytesOf("abc"));
}

// The worked example of the published format: back-references into the prologue and into
// the output itself.
TEST(NativeLZFuTests, DecompressesReferences) {
  Bytes stream{0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7,
               0x03, 0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20,
               0x68, 0x65, 0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f,
               0xa0};
  EXPECT_EQ(NativeLZFu::decompress(stream), bytesOf("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"));
}

TEST(NativeLZFuTests, RawSizeLimitsOrLeavesTheOutput) {
  Bytes rtf = bytesOf("{\\rtf1 some words}");
  EXPECT_EQ(NativeLZFu::decompress(test::compressRtfLiterally(rtf)), rtf);
  // A declared raw size of zero sets no limit; it does not mean empty output.
  EXPECT_EQ(NativeLZFu::decompress(test::compressRtfLiterally(rtf, 0)), rtf);
  EXPECT_EQ(NativeLZFu::decompress(test::compressRtfLiterally(rtf, 6)), bytesOf("{\\rtf1"));
  Bytes truncated = test::compressRtfLiterally(rtf);
  // Leaves six bytes after the header: one control byte and five literals, hence the five
  // characters expected.
  truncated.resize(22);
  EXPECT_EQ(NativeLZFu::decompress(truncated), bytesOf("{\\rtf"));
}

TEST(NativeLZFuTests, OutputStopsAtTheCeilingWhateverTheHeaderDeclares) {
  // Back references expand eightfold: 9 MB of them would make 72 MB.
  const Bytes bomb = test::compressedRtfRepeating(9'000'000);
  EXPECT_EQ(NativeLZFu::decompress(bomb).size(), NativeLZFu::maxDecompressedBytes);
  // A ceiling passed by the caller, or a smaller raw size in the header, stops the output earlier
  // than the default ceiling does.
  EXPECT_EQ(NativeLZFu::decompress(bomb, 1000).size(), 1000u);
  EXPECT_EQ(NativeLZFu::decompress(test::compressedRtfRepeating(9'000'000, 5000)).size(), 5000u);
  Bytes stored = header(0, 0xFFFFFFFF, "MELA");
  // The 16 header bytes count in this length, so the stored text is 84 bytes longer than the
  // ceiling.
  stored.resize(NativeLZFu::maxDecompressedBytes + 100, 'x');
  EXPECT_EQ(NativeLZFu::decompress(stored).size(), NativeLZFu::maxDecompressedBytes);
}

// Each two bytes of a back reference make at most 17, eight of them behind one control byte:
// a stream makes at most eight times its bytes, whatever its header declares, and needs no
// room beyond that.
TEST(NativeLZFuTests, OutputStopsAtTheMostTheStreamsBytesCanMake) {
  // A group is 17 bytes, one control byte and eight references of two bytes. It makes 8 * 17 = 136
  // bytes, so 1000 groups make 136'000.
  const Bytes bomb = test::compressedRtfRepeating(17 * 1000);
  Bytes overclaimed = bomb;
  overclaimed[0] = overclaimed[1] = overclaimed[2] = 0xFF;
  Bytes cut = test::compressedRtfRepeating(17 * 1001);
  cut.resize(cut.size() - 17 + 5);  // a control byte and two references of the last group
  // The stream is held by reference, so the three streams above must outlive the cases.
  struct Case {
    const char* name;
    const Bytes& stream;
    std::size_t size;
  };
  const Case cases[] = {{"whole groups", bomb, 136'000},
                        {"a header claiming more", overclaimed, 136'000},
                        {"a group cut short", cut, 136'000 + 34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes out = NativeLZFu::decompress(c.stream);
    EXPECT_EQ(out.size(), c.size);
    // Checks the capacity as well as the size, because room reserved from the header's claim would
    // not show in the size.
    EXPECT_LE(out.capacity(), 8 * (c.stream.size() - 16));
    EXPECT_FALSE(NativeLZFu::stoppedAtCeiling(c.stream, out.size()));
  }
}

}  // namespace
}  // namespace letterwise
