/*
 * Checks the decoder of the legacy multi-byte encodings by comparing short byte sequences with the
 * UTF-16 text they must give. Most cases are damaged input, where what matters is how many
 * replacement characters come out and which bytes are read again as text. Further tests hold that
 * damage does not spread past a line feed and that the general text decoder reaches the same code.
 * The last one decodes a mapped file while a second thread changes it, and bounds the length of
 * the result.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>

#include "LetterwiseKit/Encodings/NativeLegacyMultiByte.hpp"
#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"

namespace letterwise {
namespace {

using NativeTextDecoder::MultiByte;

JSString decodeBytes(const Bytes& bytes, MultiByte encoding) { return NativeLegacyMultiByte::decode(bytes, encoding); }

// One input with the whole text it must give, so a byte wrongly swallowed or read twice shows up
// as well as a wrong character.
struct Case {
  MultiByte encoding;
  Bytes bytes;
  JSString expected;
};

TEST(NativeLegacyMultiByteTests, EdgeCases) {
  // When a pair maps to nothing, an ASCII second byte is kept as text: Shift_JIS 85 40 gives
  // U+FFFD and "@", while 82 FD gives a single U+FFFD. A gb18030 four-byte sequence becomes a
  // pointer with weights 12600, 1260, 10 and 1: 81 35 F4 37 is 0 + 5 * 1260 + 115 * 10 + 7 = 7457,
  // which is U+E7C7, and 84 31 A5 30 is 39420, just past the last mapped pointer of the lower
  // ranges, so it is replaced.
  const Case cases[] = {
      // ISO-2022-JP
      {MultiByte::iso2022JP, {0x1B, 0x28, 0x4A, 0x5C, 0x7E}, u"\u00A5\u203E"},
      {MultiByte::iso2022JP, {0x1B, 0x28, 0x49, 0x21}, u"\uFF61"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x42, 0x30, 0x21, 0x1B, 0x28, 0x42}, u"\u4E9C"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x42, 0x1B, 0x28, 0x42}, u"\uFFFD"},
      {MultiByte::iso2022JP, {0x41, 0x1B}, u"A\uFFFD"},
      {MultiByte::iso2022JP, {0x1B, 0x41}, u"\uFFFDA"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x41}, u"\uFFFD$A"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x42, 0x29, 0x21}, u"\uFFFD"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x42, 0x30}, u"\uFFFD"},
      {MultiByte::iso2022JP, {0x1B, 0x24, 0x42, 0x30, 0x0A}, u"\uFFFD"},
      {MultiByte::iso2022JP, {0x0E, 0x41}, u"\uFFFDA"},
      // A failed escape is read again in the state it interrupted.
      {MultiByte::iso2022JP, {0x1B, 0x28, 0x49, 0x21, 0x1B, 0x28}, u"\uFF61\uFFFD\uFF68"},
      // EUC-JP
      {MultiByte::eucJP, {0x8E, 0xB1}, u"\uFF71"},
      {MultiByte::eucJP, {0xB0, 0xA1}, u"\u4E9C"},
      {MultiByte::eucJP, {0xB0, 0x41}, u"\uFFFDA"},
      {MultiByte::eucJP, {0x41, 0xB0}, u"A\uFFFD"},
      {MultiByte::eucJP, {0x8F, 0xB0, 0xA1}, u"\u4E02"},
      {MultiByte::eucJP, {0x8F, 0xA1, 0x41}, u"\uFFFDA"},
      {MultiByte::eucJP, {0xA9, 0xA1, 0xB0, 0xA1}, u"\uFFFD\u4E9C"},
      // Shift_JIS
      {MultiByte::shiftJIS, {0x82, 0xA0}, u"\u3042"},
      {MultiByte::shiftJIS, {0x80}, u"\u0080"},
      {MultiByte::shiftJIS, {0xA0}, u"\uFFFD"},
      {MultiByte::shiftJIS, {0xB1}, u"\uFF71"},
      {MultiByte::shiftJIS, {0x85, 0x40}, u"\uFFFD@"},
      {MultiByte::shiftJIS, {0x41, 0x82}, u"A\uFFFD"},
      {MultiByte::shiftJIS, {0xF0, 0x40}, u"\uE000"},
      {MultiByte::shiftJIS, {0x82, 0xFD}, u"\uFFFD"},
      // gbk and gb18030
      {MultiByte::gb18030, {0x80}, u"\u20AC"},
      {MultiByte::gbk, {0x80, 0xFF}, u"\u20AC\uFFFD"},
      {MultiByte::gb18030, {0x81, 0x30, 0x81, 0x30}, u"\u0080"},
      {MultiByte::gb18030, {0x81, 0x30, 0x41}, u"\uFFFD0A"},
      {MultiByte::gb18030, {0x81, 0x30, 0x81}, u"\uFFFD"},
      {MultiByte::gb18030, {0x90, 0x30, 0x81, 0x30}, u"\U00010000"},
      {MultiByte::gb18030, {0x84, 0x31, 0xA5, 0x30}, u"\uFFFD"},
      {MultiByte::gb18030, {0x81, 0x35, 0xF4, 0x37}, u"\uE7C7"},
      {MultiByte::gbk, {0xC4, 0xE3, 0xBA, 0xC3}, u"\u4F60\u597D"},
      // Big5
      {MultiByte::big5, {0xA1, 0xF3}, u"\u2299"},
      {MultiByte::big5, {0xA3, 0xE1}, u"\u20AC"},
      {MultiByte::big5, {0x88, 0x62}, u"\u00CA\u0304"},
      {MultiByte::big5, {0x88, 0x64}, u"\u00CA\u030C"},
      {MultiByte::big5, {0x88, 0xA3}, u"\u00EA\u0304"},
      {MultiByte::big5, {0x87, 0x40}, u"\u43F0"},
      {MultiByte::big5, {0x80, 0xA4, 0x40}, u"\uFFFD\u4E00"},
      {MultiByte::big5, {0xA4, 0x30}, u"\uFFFD0"},
      // EUC-KR
      {MultiByte::eucKR, {0xB0, 0xA1}, u"\uAC00"},
      {MultiByte::eucKR, {0x81, 0x41}, u"\uAC02"},
      {MultiByte::eucKR, {0xC9, 0xA1, 0x41}, u"\uFFFDA"},
      {MultiByte::eucKR, {0xB0, 0x20}, u"\uFFFD "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decodeBytes(c.bytes, c.encoding), c.expected) << toString(c.encoding) << " case of " << c.bytes.size() << " bytes";
}

TEST(NativeLegacyMultiByteTests, AsciiPassesThroughEveryEncoding) {
  Bytes ascii;
  // All 128 values go in, control characters included, so the text has one unit for each byte and
  // the expected string is the bytes widened.
  for (int b = 0; b < 0x80; ++b) ascii.push_back(static_cast<std::uint8_t>(b));
  JSString expected(ascii.begin(), ascii.end());
  for (MultiByte encoding : allCases<MultiByte>()) {
    if (encoding == MultiByte::iso2022JP) continue;  // ESC, SO and SI are not text there
    EXPECT_EQ(decodeBytes(ascii, encoding), expected) << toString(encoding);
  }
  // Empty input gives empty text, without a replacement character for a missing trail byte.
  EXPECT_EQ(decodeBytes({}, MultiByte::shiftJIS), u"");
}

TEST(NativeLegacyMultiByteTests, DamageStaysInItsLine) {
  // "あいう\n" then a line holding a broken pair between two good characters.
  const Bytes first = {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 0x0A};
  // 85 40 is the broken pair: it has no mapping, and its second byte comes back as "@".
  const Bytes second = {0x82, 0xA0, 0x85, 0x40, 0x82, 0xA4};
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  const JSString firstAlone = decodeBytes(first, MultiByte::shiftJIS);
  EXPECT_EQ(firstAlone, u"\u3042\u3044\u3046\n");
  const JSString whole = decodeBytes(both, MultiByte::shiftJIS);
  // The first line's text must be an exact prefix of the whole, so the damage in the second line
  // changes nothing before it.
  EXPECT_EQ(whole.substr(0, firstAlone.size()), firstAlone);
  EXPECT_EQ(whole, u"\u3042\u3044\u3046\n\u3042\uFFFD@\u3046");

  // A good line after a damaged one decodes as it would alone too.
  Bytes reversed = second;
  // The second line has no line feed of its own, and one is needed here to separate it from the
  // good line that follows.
  reversed.push_back(0x0A);
  reversed.insert(reversed.end(), first.begin(), first.end());
  EXPECT_EQ(decodeBytes(reversed, MultiByte::shiftJIS), u"\u3042\uFFFD@\u3046\n\u3042\u3044\u3046\n");
}

TEST(NativeLegacyMultiByteTests, DecoderIsReachedThroughTheTextDecoder) {
  Bytes bytes = {0x93, 0xFA, 0x96, 0x7B};
  // Goes through the general entry point, to show that a multi-byte encoding value is handed on to
  // this decoder.
  EXPECT_EQ(NativeTextDecoder::decode(bytes, NativeTextDecoder::Encoding::multiByte(MultiByte::shiftJIS)), u"\u65E5\u672C");
}

// Text in a file's mapping that another program rewrites while it is decoded: in each line
// of broken pairs, which decode to a unit a byte and leave no slack, a line feed comes and
// goes. However often a line is looked at, the text takes no more units than it has bytes
// (and the sanitizers catch any write past its room).
TEST(NativeLegacyMultiByteTests, TextRewrittenWhileItIsDecodedStaysWithinItsRoom) {
  // 64 lines of 64 bytes make 4096 bytes, which is also the largest number of units the text may
  // decode to.
  constexpr std::size_t lineLength = 64, lines = 64, size = lineLength * lines;
  Bytes text(size, 'a');
  for (std::size_t line = 0; line < lines; ++line) {
    // 81 is a lead byte and 20 is no valid trail for it, so the two bytes decode to U+FFFD and a
    // space: two units for two bytes. A valid pair would give one unit for two bytes and leave the
    // slack this test must not have.
    text[line * lineLength + lineLength - 3] = 0x81;
    text[line * lineLength + lineLength - 2] = 0x20;
    text[line * lineLength + lineLength - 1] = '\n';
  }
  const int file = ::memfd_create("rewritten", MFD_CLOEXEC);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, text.data(), size), static_cast<ssize_t>(size));
  // The mapping is private but is never written through, so on Linux its pages go on showing what
  // is written to the file. That is how the writer's changes reach the decoder in the middle of a
  // call.
  void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  const ByteView mapped(static_cast<const std::uint8_t*>(mapping), size);
  const MultiByte encodings[] = {MultiByte::gbk, MultiByte::gb18030, MultiByte::big5, MultiByte::shiftJIS,
                                 MultiByte::eucKR};
  // Proves the premise before the race starts: undisturbed, each of these encodings fills the
  // bound exactly, so a single extra unit would be seen.
  for (MultiByte encoding : encodings) ASSERT_EQ(decodeBytes(text, encoding).size(), size);

  std::atomic<bool> stop = false;
  // Even rounds put a line feed at offset 30 of each line and odd rounds put the "a" back. Either
  // byte is one unit, so neither state of the file makes the text longer. No fatal assertion may
  // stand between here and the join, because returning with the thread still joinable would
  // terminate the program.
  std::thread writer([&] {
    const std::uint8_t marks[] = {'\n', 'a'};
    for (std::size_t round = 0; !stop.load(std::memory_order_relaxed); ++round)
      for (std::size_t line = 0; line < lines; ++line)
        if (::pwrite(file, &marks[round % 2], 1, static_cast<off_t>(line * lineLength + 30)) != 1) return;
  });
  std::size_t longest = 0;
  // Stops at the first result that is too long; otherwise the five encodings are decoded 2000
  // times each.
  for (int round = 0; round < 2000 && longest <= size; ++round)
    for (MultiByte encoding : encodings)
      longest = std::max(longest, NativeLegacyMultiByte::decode(mapped, encoding).size());
  // The writer runs until it sees this flag or a write fails, so the flag must be set before the
  // join, and the join must come before the descriptor it writes to is closed.
  stop = true;
  writer.join();
  ::munmap(mapping, size);
  ::close(file);
  EXPECT_LE(longest, size);
}

}  // namespace
}  // namespace letterwise
