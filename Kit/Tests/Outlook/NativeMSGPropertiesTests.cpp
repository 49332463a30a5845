/*
 * Tests how one storage of an Outlook message file is read into a bag of properties. The first
 * tests decode stream names and single values directly; the later ones build a compound file in
 * memory, read its root or a recipient storage through a context, and look properties up by id.
 * The context gathers the warnings and counts the stream bytes, so both have to be read from the
 * same context that did the reading.
 */
#include "LetterwiseKit/Outlook/NativeMSGProperties.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using NativeMSG::Bag;
using NativeMSG::Context;
using NativeMSG::MultiValued;
using NativeMSG::PropTag;
using NativeMSG::Time;
using NativeMSG::Value;
using test::MsgPart;

TEST(NativeMSGPropertiesTests, StreamNames) {
  struct Case {
    std::u16string name;
    std::optional<PropTag> tag;
  };
  // A name ends in four hex digits of id and four of type, in upper or lower case, optionally
  // followed by a dash and an eight-digit hex index: 0000000A reads as 10. A digit too few,
  // another separator, a letter past F or another prefix gives no tag.
  const Case cases[] = {
      {u"__substg1.0_0037001F", PropTag{0x37, 0x1F, std::nullopt}},
      {u"__substg1.0_3701000d", PropTag{0x3701, 0x0D, std::nullopt}},
      {u"__substg1.0_8001101F-0000000A", PropTag{0x8001, 0x101F, 10}},
      {u"__substg1.0_0037001", std::nullopt},
      {u"__substg1.0_0037001F-0000000", std::nullopt},
      {u"__substg1.0_0037001F+00000001", std::nullopt},
      {u"__substg1.0_0037001G", std::nullopt},
      {u"__substg1.1_0037001F", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeMSG::parseSubstgName(c.name), c.tag);
}

TEST(NativeMSGPropertiesTests, DecodesScalars) {
  // The first three fields of a GUID are stored lowest byte first, so bytes 0 to 3 print as
  // 03020100, while the last eight bytes keep their order.
  Bytes guid;
  for (int i = 0; i < 16; ++i) guid.push_back(static_cast<std::uint8_t>(i));
  const Bytes oneAndHalf{0x00, 0x00, 0xC0, 0x3F};
  // The Unix epoch as a file time, lowest byte first, which must decode to 0.0.
  const Bytes epoch = [] {
    Bytes b;
    std::uint64_t v = test::filetimeOf(0);
    for (int i = 0; i < 8; ++i) b.push_back((v >> (8 * i)) & 0xFF);
    return b;
  }();
  struct Case {
    Bytes bytes;
    int type;
    double codePage;
    Value value;
  };
  // Input that is too short gives a plain value, not an error: 0 for the 16-bit integer, false for
  // the boolean, an empty string for the GUID. An odd byte at the end of UTF-16 text is dropped,
  // and an unknown type returns its raw bytes. The byte 0xE9 shows the code page at work: Cyrillic
  // under 1251, an accented e when the code page is 0.
  const Case cases[] = {
      {{0xFF, 0xFF}, 0x0002, 0, -1.0},
      {{0xFF}, 0x0002, 0, 0.0},
      {{0xFE, 0xFF, 0xFF, 0xFF}, 0x0003, 0, -2.0},
      {oneAndHalf, 0x0004, 0, 1.5},
      {{1, 0, 0, 0, 0, 0, 0, 0x80}, 0x0014, 0, std::int64_t(-9223372036854775807LL)},
      {{}, 0x000B, 0, false},
      {{2}, 0x000B, 0, true},
      {{'h', 0, 'i', 0, 'x'}, 0x001F, 0, JSString(u"hi")},
      // The zeros that end a string are not part of it; a zero inside it is.
      {{'h', 0, 'i', 0, 0, 0, 0, 0}, 0x001F, 0, JSString(u"hi")},
      {{'a', 0, 'b', 0, 0}, 0x001E, 0, JSString(u"a\0b", 3)},
      {{0xE9}, 0x001E, 1251, JSString(u"\u0439")},
      {{0xE9}, 0x001E, 0, JSString(u"\u00E9")},
      {Bytes(8, 0), 0x0040, 0, Time{}},
      {epoch, 0x0040, 0, Time{0.0}},
      {guid, 0x0048, 0, JSString(u"{03020100-0504-0706-0809-0A0B0C0D0E0F}")},
      {Bytes(15, 0), 0x0048, 0, JSString()},
      {{1, 2}, 0x0102, 0, Bytes{1, 2}},
      {{1, 2}, 0x0099, 0, Bytes{1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(NativeMSG::decodeScalar(c.bytes, c.type, c.codePage), c.value);
  }
}

// Reads entry 0, the root, whose property list starts after a 32-byte header, with no inherited
// code page. The warnings are copied out because the context ends with this call.
Bag rootBag(const Bytes& file, std::vector<std::string>* warnings = nullptr) {
  Context context(file);
  Bag bag = NativeMSG::readPropertyBag(context, 0, 32, std::nullopt, "msg-0");
  if (warnings) *warnings = context.warnings.list();
  return bag;
}

TEST(NativeMSGPropertiesTests, LaterStreamOfAnIdWins) {
  // Id 0x0037 is present both as a Unicode and as an 8-bit stream. The two orders show that the
  // position in the file decides, not the type.
  MsgPart unicodeLast;
  unicodeLast.string8(0x0037, test::bytesOf("eight")).unicode(0x0037, "wide");
  EXPECT_EQ(rootBag(test::buildMsg(unicodeLast)).getString(0x0037), u"wide");
  MsgPart string8Last;
  string8Last.unicode(0x0037, "wide").string8(0x0037, test::bytesOf("eight"));
  EXPECT_EQ(rootBag(test::buildMsg(string8Last)).getString(0x0037), u"eight");
}

TEST(NativeMSGPropertiesTests, MultiValuedPropertiesAppearOnceAsArrays) {
  MsgPart part;
  // Id 0x8001 has a base stream and one stream for each value, while 0x8002 has a base stream
  // alone. Each id must still give a single property, so four streams make two.
  part.stream(u"__substg1.0_8001101F", Bytes(8, 4))
      .stream(u"__substg1.0_8001101F-00000000", test::bytesOf("a\0"))
      .stream(u"__substg1.0_8001101F-00000001", test::bytesOf("b\0"))
      .stream(u"__substg1.0_80021003", Bytes(8, 1));
  Bag bag = rootBag(test::buildMsg(part));
  ASSERT_TRUE(bag.find(0x8001));
  EXPECT_TRUE(std::holds_alternative<MultiValued>(bag.find(0x8001)->value));
  EXPECT_EQ(bag.find(0x8001)->type, 0x101F);
  EXPECT_TRUE(std::holds_alternative<MultiValued>(bag.find(0x8002)->value));
  EXPECT_EQ(bag.props.size(), 2u);
}

TEST(NativeMSGPropertiesTests, PropertyListRecords) {
  // Builds one record of 16 bytes, lowest byte first: type, id, four bytes left at zero, and eight
  // bytes of value.
  auto record = [](std::uint16_t type, std::uint16_t id, std::uint64_t value) {
    Bytes r;
    for (int i = 0; i < 2; ++i) r.push_back((type >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) r.push_back((id >> (8 * i)) & 0xFF);
    r.insert(r.end(), 4, 0);
    for (int i = 0; i < 8; ++i) r.push_back((value >> (8 * i)) & 0xFF);
    return r;
  };
  auto bagOf = [&](Bytes list) {
    MsgPart part;
    part.stream(u"__properties_version1.0", list);  // the first one of that name is read
    return rootBag(test::buildMsg(part));
  };
  // A list that is only its header is valid and holds no properties.
  EXPECT_TRUE(bagOf(Bytes(32, 0)).props.empty());
  Bytes list(32, 0);
  for (Bytes r : {record(0x0003, 0x0E08, 1234), record(0x0003, 0x0000, 5), record(0x001F, 0x0037, 10),
                  record(0x000B, 0x0E1B, 1)})
    list.insert(list.end(), r.begin(), r.end());
  // Ten bytes are too few for a 16-byte record, so this tail must be ignored.
  list.insert(list.end(), 10, 0xAA);
  Bag bag = bagOf(list);
  // Two of the four records count. The one with id 0 is passed over, and so is the string's,
  // because its text would be in a stream of its own and there is none.
  EXPECT_EQ(bag.props.size(), 2u);
  EXPECT_EQ(bag.getInt(0x0E08), 1234);
  EXPECT_EQ(bag.getInt(0x0E1B), 1);
  EXPECT_FALSE(bag.find(0x0037));
}

// 8-bit strings: the message code page, else the ANSI code page of the message's locale, else
// the internet code page. An HTML body: the internet code page first.
TEST(NativeMSGPropertiesTests, CodePagesOfStringsAndOfTheHtmlBody) {
  // The fixed values are pairs of property id and number; a code page of 0 means that none was
  // found.
  struct Case {
    std::vector<std::pair<std::uint16_t, std::int32_t>> fixed;
    double codePage;
    double htmlCodePage;
  };
  // Id 0x3FFD is the message code page, 0x3FF1 the locale and 0x3FDE the internet code page. In
  // the third case locale 1031 gives 1252 for strings, while the HTML body stays at 65001. Locales
  // 0x0C1A and 0x081A share a language but differ in script, giving 1251 and 1250, so the lookup
  // needs the whole locale number.
  const Case cases[] = {
      {{}, 0, 0},
      {{{0x3FDE, 65001}}, 65001, 65001},
      {{{0x3FDE, 65001}, {0x3FF1, 1031}}, 1252, 65001},
      {{{0x3FDE, 65001}, {0x3FF1, 1031}, {0x3FFD, 1251}}, 1251, 65001},
      {{{0x3FDE, 50220}, {0x3FF1, 1041}}, 932, 50220},
      {{{0x3FF1, 0x0804}}, 936, 936},
      {{{0x3FF1, 0x0404}}, 950, 950},
      {{{0x3FF1, 0x0C1A}}, 1251, 1251},
      {{{0x3FF1, 0x081A}}, 1250, 1250},
      {{{0x3FF1, 0x0439}, {0x3FDE, 1252}}, 1252, 1252},  // a locale without an ANSI code page
      {{{0x3FFD, 1251}}, 1251, 1251},
  };
  for (const Case& c : cases) {
    MsgPart message;
    for (const auto& [id, value] : c.fixed) message.int32(id, value);
    Bag bag = rootBag(test::buildMsg(message));
    EXPECT_EQ(bag.codePage, c.codePage) << testing::PrintToString(c.fixed);
    EXPECT_EQ(bag.htmlCodePage, c.htmlCodePage) << testing::PrintToString(c.fixed);
  }
}

TEST(NativeMSGPropertiesTests, InheritedCodePageWins) {
  MsgPart top;
  MsgPart recipient;
  recipient.int32(0x3FFD, 1251).string8(0x3001, Bytes{0xE9});
  top.recipients.push_back(recipient);
  Bytes file = test::buildMsg(top);
  Context context(file);
  // Takes the root's last child to be the recipient storage; the name check below stops the test
  // if it is another one.
  int storage = context.cfb.entries()[0].children.back();
  ASSERT_EQ(context.cfb.entries()[storage].name, u"__recip_version1.0_#00000000");
  // The code page handed in, 1252, overrides the 1251 that the recipient itself declares.
  EXPECT_EQ(NativeMSG::readPropertyBag(context, storage, 8, 1252, "msg-0").getString(0x3001), u"\u00E9");
  // Zero counts as nothing inherited, so the recipient's own code page applies and the same byte
  // turns Cyrillic.
  Bag own = NativeMSG::readPropertyBag(context, storage, 8, 0, "msg-0");
  EXPECT_EQ(own.codePage, 1251);
  EXPECT_EQ(own.getString(0x3001), u"\u0439");
  // Both reads went through this context and each read the one-byte string; the property list is
  // not counted.
  EXPECT_EQ(context.streamBytesRead, 2);
}

TEST(NativeMSGPropertiesTests, Lookups) {
  MsgPart part;
  // The first value is white space alone, which the non-empty lookup treats as absent. The second
  // has spaces round its text and must come back untrimmed.
  part.unicode(0x0001, " \r\n ").unicode(0x0002, " x ").binary(0x0003, test::bytesOf("bytes")).boolean(0x0004, true);
  part.fixed.push_back({0x0005, 0x0014, 42});
  Bag bag = rootBag(test::buildMsg(part));
  EXPECT_FALSE(bag.getNonEmptyString(0x0001));
  EXPECT_EQ(bag.getString(0x0001), u" \r\n ");
  EXPECT_EQ(bag.getNonEmptyString(0x0002), u" x ");
  // Binary data can be read as a string but not as a number; a boolean is the reverse, giving 1 as
  // a number and no string.
  EXPECT_EQ(bag.getString(0x0003), u"bytes");
  EXPECT_FALSE(bag.getInt(0x0003));
  EXPECT_EQ(bag.getInt(0x0004), 1);
  EXPECT_EQ(bag.getInt(0x0005), 42);
  EXPECT_FALSE(bag.getString(0x0004));
}

TEST(NativeMSGPropertiesTests, UnreadableStreamsBecomeWarnings) {
  // Ten property streams share one megabyte of sectors: reading them all spends the copy budget.
  MsgPart part;
  part.stream(u"big", Bytes(1 << 20, 7));
  for (int i = 0; i < 10; ++i) part.binary(static_cast<std::uint16_t>(0x6000 + i), Bytes{1});
  test::CompoundFile file = test::buildMsgFile(part);
  for (int i = 0; i < 10; ++i) {
    std::u16string name = test::substgName(static_cast<std::uint16_t>(0x6000 + i), 0x0102);
    // Offsets 116 and 120 of a directory entry hold the start sector and the size, so each
    // one-byte stream now claims the whole megabyte of the big one.
    file.setEntryU32(name, 116, file.startSector(u"big"));
    file.setEntryU32(name, 120, 1 << 20);
  }
  std::vector<std::string> warnings;
  Bag bag = rootBag(file.bytes, &warnings);
  const std::string spent = "compound file is inconsistent: its streams claim more data than the file holds";
  // Eight streams are read before the budget runs out. The ninth, the tenth and the property list
  // read after them each leave a warning, and the bag keeps the eight.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0], "msg-0: could not read property stream \"__substg1.0_60080102\": " + spent);
  EXPECT_EQ(warnings[2], "msg-0: could not read __properties_version1.0: " + spent);
  EXPECT_EQ(bag.props.size(), 8u);
}

}  // namespace
}  // namespace letterwise
