/*
 * Covers the choice of an encoding and the decoding that follows from it. Labels, mail charsets
 * and numeric code pages are each turned into an Encoding value, and bytes are then decoded with
 * such values into UTF-16. Single-byte encodings are identified by their index in a fixed list of
 * names, so the order of that list is checked along with its size. The last test holds the direct
 * route to UTF-8 to the same text as decoding to UTF-16 and converting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using NativeTextDecoder::Encoding;
using NativeTextDecoder::MultiByte;

// Copies the braced bytes into a buffer of their own, which stays alive for the whole call to the
// decoder.
JSString decodeBytes(std::initializer_list<std::uint8_t> bytes, const Encoding& encoding) {
  Bytes data(bytes);
  return NativeTextDecoder::decode(data, encoding);
}

// For labels that must resolve: value() throws on an unknown one, so the test fails there instead
// of comparing with an empty result.
Encoding named(const char16_t* label) { return NativeTextDecoder::encodingForLabel(label).value(); }

// Finds the index by name, so the cases need not spell out positions. A name that is not in the
// list gives -1, which is no valid index.
int singleByteIndexOf(std::string_view name) {
  const auto& names = NativeTextDecoder::singleByteNames();
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// An Encoding holds only the index of its single-byte table, so moving a name in the list would
// silently change what existing values mean.
TEST(NativeTextDecoderTests, TablesHaveTheirFixedOrderAndSizes) {
  const auto& names = NativeTextDecoder::singleByteNames();
  ASSERT_EQ(names.size(), 29u);
  EXPECT_EQ(names.front(), "ibm866");
  EXPECT_EQ(names[1], "iso-8859-10");
  EXPECT_EQ(names[12], "iso-8859-8");
  EXPECT_EQ(names[13], "iso-8859-8-i");
  EXPECT_EQ(names[NativeTextDecoder::kWindows1252Index], "windows-1252");
  EXPECT_EQ(names.back(), "x-user-defined");
  EXPECT_EQ(NativeTextDecoder::singleByteTables().size(), 29u);
  // iso-8859-8 and iso-8859-8-i differ in name but map bytes alike, so entries 12 and 13 must hold
  // equal tables.
  EXPECT_EQ(NativeTextDecoder::singleByteTables()[12], NativeTextDecoder::singleByteTables()[13]);
  EXPECT_EQ(NativeTextDecoder::labelMap().size(), 222u);
  EXPECT_EQ(NativeCodepage::labels().size(), 58u);
}

TEST(NativeTextDecoderTests, SingleByteValues) {
  struct Case {
    std::string_view name;
    std::uint8_t byte;
    char16_t unit;
  };
  // U+FFFD marks bytes the encoding leaves unassigned, while windows-1252 turns its unassigned
  // ones, such as 0x81, into the control character of the same value. x-user-defined adds 0xF700
  // to the byte: 0x80 gives U+F780 and 0xFF gives U+F7FF.
  const Case cases[] = {
      {"windows-1252", 0x80, 0x20AC}, {"windows-1252", 0x81, 0x0081}, {"windows-1252", 0x8D, 0x008D},
      {"windows-1252", 0x8F, 0x008F}, {"windows-1252", 0x90, 0x0090}, {"windows-1252", 0x9D, 0x009D},
      {"windows-1255", 0xCA, 0x05BA}, {"koi8-u", 0xAE, 0x045E},       {"koi8-u", 0xBE, 0x040E},
      {"x-mac-cyrillic", 0xA2, 0x0490}, {"x-mac-cyrillic", 0xB6, 0x0491}, {"x-mac-cyrillic", 0xFF, 0x20AC},
      {"macintosh", 0xDB, 0x20AC},    {"iso-8859-3", 0xA5, 0xFFFD},   {"iso-8859-3", 0xAE, 0xFFFD},
      {"iso-8859-3", 0xBE, 0xFFFD},   {"iso-8859-3", 0xC3, 0xFFFD},   {"iso-8859-3", 0xD0, 0xFFFD},
      {"iso-8859-3", 0xE3, 0xFFFD},   {"iso-8859-3", 0xF0, 0xFFFD},   {"x-user-defined", 0x80, 0xF780},
      {"x-user-defined", 0xFF, 0xF7FF}, {"iso-8859-16", 0xA4, 0x20AC}, {"windows-1251", 0xC0, 0x0410},
  };
  for (const Case& c : cases) {
    int index = singleByteIndexOf(c.name);
    ASSERT_GE(index, 0) << c.name;
    // The "A" in front shows that an ASCII byte next to a high one is left alone. The parentheses
    // around the expected string keep its comma from splitting the macro's arguments.
    EXPECT_EQ(decodeBytes({0x41, c.byte}, Encoding::singleByte(index)), (JSString{u'A', c.unit}))
        << c.name << " byte " << int(c.byte);
  }
  // No byte-order mark is recognised in a single-byte encoding.
  EXPECT_EQ(decodeBytes({0xEF, 0xBB, 0xBF}, NativeTextDecoder::windows1252), u"\u00EF\u00BB\u00BF");
}

TEST(NativeTextDecoderTests, UnicodeDecoding) {
  struct Case {
    // The list only refers to its bytes; the array behind it lives as long as the table of cases,
    // so the table must stay a local that is initialized directly.
    std::initializer_list<std::uint8_t> bytes;
    Encoding encoding;
    JSString expected;
  };
  // A byte-order mark is dropped only in the byte order of the encoding asked for: FF FE read as
  // big-endian is the character U+FFFE and stays in the text. A surrogate pair is put together
  // from its bytes, so 3D D8 00 DE gives the units D83D DE00, which is U+1F600.
  const Case cases[] = {
      {{0xEF, 0xBB, 0xBF, 0x41}, Encoding::utf8(), u"A"},
      {{0xEF, 0xBB, 0xBF}, Encoding::utf8(), u""},
      {{0xEF, 0xBB}, Encoding::utf8(), u"\uFFFD"},
      {{0xC3, 0x28}, Encoding::utf8(), u"\uFFFD("},
      {{0xE2, 0x82}, Encoding::utf8(), u"\uFFFD"},
      {{0xF0, 0x9F, 0x98, 0x80}, Encoding::utf8(), u"\U0001F600"},
      {{0xFF, 0xFE, 0x41, 0x00}, Encoding::utf16le(), u"A"},
      {{0x41, 0x00, 0x42}, Encoding::utf16le(), u"A\uFFFD"},
      {{0x3D, 0xD8, 0x00, 0xDE}, Encoding::utf16le(), u"\U0001F600"},
      {{0x00, 0xDC, 0x41, 0x00}, Encoding::utf16le(), u"\uFFFDA"},
      {{0xD8, 0x00, 0x00, 0x41}, Encoding::utf16be(), u"\uFFFDA"},
      {{0xFF, 0xFE, 0x00, 0x41}, Encoding::utf16be(), u"\uFFFEA"},
      {{0xFE, 0xFF, 0x00, 0x41}, Encoding::utf16be(), u"A"},
      // A final unpaired lead surrogate and an odd byte each give one replacement.
      {{0x00, 0xD8, 0x41}, Encoding::utf16le(), u"\uFFFD\uFFFD"},
  };
  for (const Case& c : cases) {
    Bytes data(c.bytes);
    EXPECT_EQ(NativeTextDecoder::decode(data, c.encoding), c.expected) << c.encoding;
  }
  EXPECT_EQ(NativeTextDecoder::decode(Bytes{}, Encoding::utf16be()), u"");
}

TEST(NativeTextDecoderTests, LabelLookup) {
  EXPECT_EQ(named(u"  UTF8\t"), Encoding::utf8());
  EXPECT_EQ(named(u"Shift_JIS"), Encoding::multiByte(MultiByte::shiftJIS));
  EXPECT_EQ(named(u"windows-949"), Encoding::multiByte(MultiByte::eucKR));
  EXPECT_EQ(named(u"x-user-defined"), Encoding::singleByte(28));
  EXPECT_EQ(named(u"logical"), Encoding::singleByte(13));
  // Only ASCII white space is trimmed from a label, so a no-break space makes it unknown.
  EXPECT_EQ(NativeTextDecoder::encodingForLabel(u"\u00A0utf-8"), std::nullopt);
  EXPECT_EQ(NativeTextDecoder::encodingForLabel(u""), std::nullopt);
  // The Encoding Standard knows these last two labels, but maps them to an encoding that yields no
  // text; here they resolve to nothing, and the caller has to choose a fallback.
  EXPECT_EQ(NativeTextDecoder::encodingForLabel(u"replacement"), std::nullopt);
  EXPECT_EQ(NativeTextDecoder::encodingForLabel(u"iso-2022-kr"), std::nullopt);
  // Only A-Z folds: the Kelvin sign does not turn into "k".
  EXPECT_EQ(NativeTextDecoder::encodingForLabel(u"\u212Aoi8-r"), std::nullopt);
  // The labels looked up without the table mean in it what the lookup answers.
  for (const char16_t* label : {u"utf-8", u"utf8"})
    EXPECT_EQ(NativeTextDecoder::labelMap().at(JSString(label)), named(label));
  // Every label resolves to an encoding whose name the label map itself knows.
  for (const auto& [label, encoding] : NativeTextDecoder::labelMap()) {
    std::string_view name = NativeTextDecoder::encodingName(encoding);
    ASSERT_FALSE(name.empty());
    // at() throws for a name that is not a label, so a canonical name missing from the map fails
    // the test. The name is widened unit by unit, which is enough because names are ASCII.
    EXPECT_EQ(NativeTextDecoder::labelMap().at(JSString(name.begin(), name.end())), encoding);
  }
}

// Unlike the plain label lookup, this one has an answer for whatever charset a message declares:
// UTF-8 when it is absent or empty, windows-1252 when it is unknown.
TEST(NativeTextDecoderTests, PostalMimeDecoder) {
  using NativeTextDecoder::postalMimeDecoder;
  const Encoding w1252 = NativeTextDecoder::windows1252;
  struct Case {
    std::optional<JSStringView> charset;
    Encoding expected;
  };
  // Two more differences from the label lookup show here: a no-break space around the charset is
  // trimmed, and ISO-8859-8-I gives index 12, the plain iso-8859-8, where the label lookup gives
  // 13.
  const Case cases[] = {
      {std::nullopt, Encoding::utf8()},
      {u"", Encoding::utf8()},
      {u"UTF-8 ", Encoding::utf8()},
      {u"latin1", w1252},
      {u"iso-8859-1", w1252},
      {u"ascii", w1252},
      {u"us-ascii", w1252},
      {u"iso-8859-9", Encoding::singleByte(singleByteIndexOf("windows-1254"))},
      {u"tis-620", Encoding::singleByte(singleByteIndexOf("windows-874"))},
      {u"unicode", Encoding::utf16le()},
      {u"ks_c_5601-1987", Encoding::multiByte(MultiByte::eucKR)},
      {u"gb2312", Encoding::multiByte(MultiByte::gbk)},
      {u"big5-hkscs", Encoding::multiByte(MultiByte::big5)},
      {u"x-unknown", w1252},
      {u"iso-2022-kr", w1252},
      {u"hz-gb-2312", w1252},
      {u"ISO-8859-8-I", Encoding::singleByte(12)},
      {u"iso-8859-8-e", Encoding::singleByte(12)},
      {u"\u00A0utf-8", Encoding::utf8()},
  };
  for (const Case& c : cases) EXPECT_EQ(postalMimeDecoder(c.charset), c.expected);
}

TEST(NativeTextDecoderTests, CodePages) {
  struct Case {
    // A double, so that fractions, NaN and infinity can be passed in as well.
    double codePage;
    Encoding expected;
  };
  const Encoding w1252 = NativeTextDecoder::windows1252;
  // A number must match a known code page exactly. 1252.5 is not cut down to 1252 and -932 does
  // not lose its sign; both end at the windows-1252 fallback, as do zero, NaN and infinity.
  const Case cases[] = {
      {65001, Encoding::utf8()},
      {65000, Encoding::utf8()},
      {1200, Encoding::utf16le()},
      {1201, Encoding::utf16be()},
      {28591, w1252},
      {437, Encoding::singleByte(0)},
      {857, Encoding::singleByte(singleByteIndexOf("windows-1254"))},
      {932, Encoding::multiByte(MultiByte::shiftJIS)},
      {936, Encoding::multiByte(MultiByte::gbk)},
      {54936, Encoding::multiByte(MultiByte::gb18030)},
      {50221, Encoding::multiByte(MultiByte::iso2022JP)},
      {51932, Encoding::multiByte(MultiByte::eucJP)},
      {0, w1252},
      {1252.5, w1252},
      {NAN, w1252},
      {INFINITY, w1252},
      {-932, w1252},
      {99999, w1252},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeCodepage::encoding(c.codePage), c.expected) << c.codePage;
  // Every code page names a label that resolves.
  for (const auto& [codePage, label] : NativeCodepage::labels())
    EXPECT_TRUE(NativeTextDecoder::encodingForLabel(JSString(label.begin(), label.end()))) << codePage;
}

// Bodies go to UTF-8 straight from their bytes where they can; the text must be what decoding
// to units and converting gives, for every table and byte, and across long text.
TEST(NativeTextDecoderTests, DecodingToUtf8GivesTheConvertedText) {
  // Each of the 40 rounds holds all 256 byte values and then a run of "a" that grows from 100 to
  // 139, so high bytes follow ASCII runs of different lengths and at shifting offsets. The whole
  // is 15020 bytes long.
  Bytes everyByte;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<std::uint8_t>(b));
    everyByte.insert(everyByte.end(), 100 + round, 'a');
  }
  // Collects the hard UTF-8 cases in one text: a leading mark, a good two-byte character, a
  // three-byte one cut short by "x", an encoded surrogate, and a character that needs a surrogate
  // pair in UTF-16.
  const Bytes marked{0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9, 0xE2, 0x82, 'x', 0xED, 0xA0, 0x80, 0xF0, 0x9F, 0x98, 0x80};
  // Indexes -1 and 99 lie outside the 29 tables; both routes must treat them alike too.
  std::vector<Encoding> encodings{Encoding::utf8(), Encoding::utf16le(), Encoding::utf16be(),
                                  Encoding::multiByte(MultiByte::shiftJIS), Encoding::multiByte(MultiByte::gb18030),
                                  Encoding::singleByte(-1), Encoding::singleByte(99)};
  for (std::size_t i = 0; i < NativeTextDecoder::singleByteTables().size(); ++i)
    encodings.push_back(Encoding::singleByte(static_cast<int>(i)));
  for (const Encoding& encoding : encodings) {
    for (const Bytes& bytes : {everyByte, marked, Bytes{}, Bytes{0xFF}}) {
      // The two-step route serves as the reference, so the cases need no expected text of their
      // own and a table added later is covered by the loop above.
      EXPECT_EQ(NativeTextDecoder::decodeToUtf8(bytes, encoding), utf16ToUtf8(NativeTextDecoder::decode(bytes, encoding)))
          << NativeTextDecoder::encodingName(encoding) << " " << bytes.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace letterwise
