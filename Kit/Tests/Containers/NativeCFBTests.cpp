/*
 * Builds small compound files with a test writer, damages chosen header fields, table slots or
 * directory entries, and checks what NativeCFB makes of them. Some damage makes the constructor
 * throw a MailParseError with a fixed sentence; the rest leaves the file readable and adds a
 * warning. What is found while opening goes to warnings(), what is found while reading a stream to
 * lateWarnings(), so tests of stream chains call readStream before they look. Streams hold a
 * computed pattern that tells one sector from the next.
 */
#include "LetterwiseKit/Containers/NativeCFB.hpp"

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "Support/CompoundFileWriter.hpp"

namespace letterwise {
namespace {

using test::CfbNode;
using test::CfbWriteOptions;
using test::CompoundFile;
using test::writeCompoundFile;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
  Bytes bytes(size);
  // The i / 251 term keeps sectors apart. i * 7 alone repeats every 256 bytes, so each 512-byte
  // sector would hold the same bytes and a swapped sector would pass. With it, seed 1 gives 1 at
  // offset 0 but 1 + 3584 + 2 = 3587, which is 3 modulo 256, at offset 512.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// Root: small "a" (100 bytes), storage "S" holding big "b" (5000) and small "c" (70), big "d".
CfbNode sampleTree() {
  // The sizes lie on both sides of the 4096-byte cutoff: b and d go through the FAT, a and c
  // through the mini stream, and e has no data. Read back, a is entry 1, S 2, b 3, c 4, d 5 and e
  // 6; tests use those numbers directly.
  return CfbNode::folder(u"", {CfbNode::stream(u"a", pattern(100, 1)),
                               CfbNode::folder(u"S", {CfbNode::stream(u"b", pattern(5000, 2)),
                                                      CfbNode::stream(u"c", pattern(70, 3))}),
                               CfbNode::stream(u"d", pattern(9000, 4)), CfbNode::stream(u"e", {})});
}

Bytes prefixOf(Bytes bytes, std::size_t n) {
  bytes.resize(n);
  return bytes;
}

// Compares bare names, not paths, and returns the first match. The -1 for no match makes a
// following readStream throw, so a lost entry fails the test.
int indexOf(const NativeCFB& cfb, std::u16string_view name) {
  for (std::size_t i = 0; i < cfb.entries().size(); ++i)
    if (cfb.entries()[i].name == name) return static_cast<int>(i);
  return -1;
}

std::string failure(ByteView bytes) {
  try {
    NativeCFB cfb(bytes);
  } catch (const MailParseError& error) {
    return error.description;
  }
  return "";
}

TEST(NativeCFBTests, ReadsTreeAndStreamsOfBothVersions) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    CompoundFile file = writeCompoundFile(sampleTree(), CfbWriteOptions{.version = version});
    NativeCFB cfb(file.bytes);
    EXPECT_EQ(cfb.version(), version);
    EXPECT_EQ(cfb.sectorSize(), version == 4 ? 4096 : 512);
    EXPECT_TRUE(cfb.warnings().empty());
    const auto& entries = cfb.entries();
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[0].type, NativeCFB::EntryType::root);
    EXPECT_EQ(entries[0].name, u"Root Entry");
    EXPECT_EQ(entries[0].parent, -1);
    std::vector<std::u16string> order;
    for (const auto& entry : entries) order.push_back(entry.name);
    EXPECT_THAT(order, ElementsAre(u"Root Entry", u"a", u"S", u"b", u"c", u"d", u"e"));
    EXPECT_EQ(entries[2].type, NativeCFB::EntryType::storage);
    EXPECT_THAT(entries[2].children, ElementsAre(3, 4));
    EXPECT_THAT(entries[0].children, ElementsAre(1, 2, 5, 6));
    EXPECT_EQ(entries[3].parent, 2);
    EXPECT_EQ(entries[5].size, 9000);
    EXPECT_EQ(cfb.readStream(1), pattern(100, 1));
    EXPECT_EQ(cfb.readStream(3), pattern(5000, 2));
    EXPECT_EQ(cfb.readStream(4), pattern(70, 3));
    EXPECT_EQ(cfb.readStream(5), pattern(9000, 4));
    EXPECT_TRUE(cfb.readStream(6).empty());
    EXPECT_TRUE(cfb.lateWarnings().empty());
    EXPECT_EQ(toString(entries[2].type), "storage");
  }
}

TEST(NativeCFBTests, FatalSentences) {
  CompoundFile good = writeCompoundFile(sampleTree());
  struct Case {
    std::string name;
    std::function<void(Bytes&)> damage;
    std::string sentence;
  };
  std::vector<Case> cases{
      {"511 bytes", [](Bytes& b) { b.resize(511); }, "file is 511 bytes, too short to be a compound file (need 512)"},
      {"signature", [](Bytes& b) { b[7] = 0; }, "not a compound file: missing D0 CF 11 E0 A1 B1 1A E1 signature"},
      {"sector shift and version",
       [](Bytes& b) {
         // Both fields have to be wrong here. With one of them usable the reader still finds the
         // sector size and only warns, as the test of disagreeing fields below shows.
         b[0x1E] = 10;
         b[0x1A] = 7;
       },
       "unsupported sector shift 10 (expected 9 for v3 or 12 for v4)"},
      {"empty FAT",
       [](Bytes& b) {
         // The header holds 109 FAT sector numbers from 0x4C: 76 + 109 * 4 = 512, its very end.
         // 0xFFFFFFFF marks each slot as free, so no FAT sector is left to read.
         for (int slot = 0; slot < 109; ++slot)
           for (int k = 0; k < 4; ++k) b[0x4C + slot * 4 + k] = 0xFF;
       },
       "compound file has an empty FAT"},
      {"no directory", [](Bytes& b) { b[0x30] = b[0x31] = b[0x32] = b[0x33] = 0xFE; },
       "compound file has no directory entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good.bytes;
    c.damage(bytes);
    EXPECT_EQ(failure(bytes), c.sentence);
  }
  CompoundFile notRoot = writeCompoundFile(sampleTree());
  // Byte 66 of a 128-byte directory entry is its object type. 5 is the root and 1 a storage, so
  // entry 0 stays well formed but is no longer a root.
  notRoot.bytes[notRoot.entryOffset(0) + 66] = 1;
  EXPECT_EQ(failure(notRoot.bytes), "first directory entry is not the root (object type 1)");
}

// Either of the two fields that give the sector size may be the damaged one: the size under
// which the directory begins with the root entry wins, and the disagreement is said.
TEST(NativeCFBTests, AVersionAndSectorShiftThatDisagreeAreSettledByTheDirectory) {
  struct Case {
    int version;
    std::uint16_t writtenVersion;
    std::uint16_t shift;
  };
  // Each row is the version really written, then the version and shift put in the header. {3, 3,
  // 12} has a version that means 512 bytes and a shift that means 4096, and must end at 512; {4,
  // 4, 31} has a shift that fits neither size and must end at 4096.
  const std::vector<Case> cases{{3, 3, 12}, {3, 3, 0}, {3, 4, 9}, {3, 0xFFFF, 9}, {4, 4, 9}, {4, 3, 12}, {4, 4, 31}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version) + " written as " + std::to_string(c.writtenVersion) + "/" +
                 std::to_string(c.shift));
    CompoundFile file = writeCompoundFile(sampleTree(), CfbWriteOptions{.version = c.version});
    file.setU16(0x1A, c.writtenVersion);
    file.setU16(0x1E, c.shift);
    NativeCFB cfb(file.bytes);
    const int size = c.version == 3 ? 512 : 4096;
    EXPECT_EQ(cfb.sectorSize(), size);
    EXPECT_THAT(cfb.warnings(),
                ElementsAre("the header gives version " + std::to_string(c.writtenVersion) + " and sector shift " +
                            std::to_string(c.shift) + "; reading " + std::to_string(size) + "-byte sectors"));
    EXPECT_EQ(cfb.readStream(indexOf(cfb, u"b")), pattern(5000, 2));
  }
}

TEST(NativeCFBTests, EntriesOfOtherTypesAreLeftOutWithTheirLinks) {
  CompoundFile file = writeCompoundFile(sampleTree());
  file.bytes[file.entryOffset(file.entryId(u"S")) + 66] = 7;
  NativeCFB cfb(file.bytes);
  EXPECT_EQ(indexOf(cfb, u"S"), -1);
  EXPECT_EQ(indexOf(cfb, u"b"), -1);
  EXPECT_THAT(cfb.warnings(), ElementsAre("directory entry " + std::to_string(file.entryId(u"S")) +
                                          " has the object type 7; left out"));
}

TEST(NativeCFBTests, ReadStreamRefusesWhatIsNoStream) {
  CompoundFile file = writeCompoundFile(sampleTree());
  NativeCFB cfb(file.bytes);
  auto sentence = [&](int index) {
    try {
      cfb.readStream(index);
    } catch (const MailParseError& error) {
      return error.description;
    }
    return std::string();
  };
  EXPECT_EQ(sentence(0), "\"Root Entry\" is a root, not a stream");
  EXPECT_EQ(sentence(2), "\"S\" is a storage, not a stream");
  EXPECT_EQ(sentence(7), "no such directory entry");
  EXPECT_EQ(sentence(-1), "no such directory entry");
}

TEST(NativeCFBTests, PrefixReads) {
  CompoundFile file = writeCompoundFile(
      CfbNode::folder(u"", {CfbNode::stream(u"big", pattern(10000)), CfbNode::stream(u"small", pattern(50))}));
  NativeCFB cfb(file.bytes);
  Bytes prefix = cfb.readStream(1, 100);
  EXPECT_EQ(prefix, prefixOf(pattern(10000), 100));
  // The second argument is an upper limit: 100 on a 50-byte stream gives its 50 bytes, and 0 means
  // no bytes, not no limit.
  EXPECT_EQ(cfb.readStream(2, 100), pattern(50));
  EXPECT_EQ(cfb.readStream(1, 0).size(), 0u);
  // A read stopped by its limit is not a short chain, so it must not warn that the stream yields
  // less than it declares.
  EXPECT_TRUE(cfb.lateWarnings().empty());
}

TEST(NativeCFBTests, LoopingChainsAreTruncated) {
  CompoundFile file = writeCompoundFile(
      CfbNode::folder(u"", {CfbNode::stream(u"X", pattern(5000)), CfbNode::stream(u"Y", pattern(300))}));
  std::uint32_t big = file.startSector(u"X");
  // A sector whose table slot names itself is read once, then the chain comes back to it. X
  // therefore yields 512 of its 5000 bytes, and Y, in the mini stream, 64 of its 300.
  file.setFat(big, big);
  std::uint32_t small = file.startSector(u"Y");
  file.setMiniFat(small, small);
  NativeCFB cfb(file.bytes);
  EXPECT_TRUE(cfb.warnings().empty());
  Bytes x = cfb.readStream(1);
  EXPECT_EQ(x, prefixOf(pattern(5000), 512));
  EXPECT_THAT(cfb.lateWarnings(),
              ElementsAre("stream \"X\" chain loops at sector " + std::to_string(big) + "; truncating",
                          "stream \"X\" declares 5000 bytes but its chain yields 512"));
  Bytes y = cfb.readStream(2);
  EXPECT_EQ(y, prefixOf(pattern(300), 64));
  // Late warnings add up over reads: two from X and one from Y. For Y the loop is reported without
  // a second sentence about the missing bytes.
  EXPECT_EQ(cfb.lateWarnings().size(), 3u);
  EXPECT_EQ(cfb.lateWarnings()[2], "mini stream \"Y\" chain loops at sector " + std::to_string(small) + "; truncating");
}

TEST(NativeCFBTests, ChainLeavingTheTableAndShortChains) {
  CompoundFile file = writeCompoundFile(CfbNode::folder(u"", {CfbNode::stream(u"X", pattern(5000))}));
  // The first sector still counts although its link is bad, so 512 bytes come back; the next
  // number, 0xFFFFFF or 16777215, lies outside the table and ends the chain.
  file.setFat(file.startSector(u"X"), 0x00FFFFFF);
  file.setEntryU32(u"X", 120, 6000);
  NativeCFB cfb(file.bytes);
  EXPECT_EQ(cfb.readStream(1).size(), 512u);
  EXPECT_THAT(cfb.lateWarnings(), ElementsAre("stream \"X\" chain leaves the allocation table at 16777215",
                                              "stream \"X\" declares 6000 bytes but its chain yields 512"));
}

TEST(NativeCFBTests, SizeHighWordCountsOnlyFromVersion4) {
  for (int version : {3, 4}) {
    CompoundFile file = writeCompoundFile(CfbNode::folder(u"", {CfbNode::stream(u"X", pattern(100))}),
                                          CfbWriteOptions{.version = version});
    // Offset 124 is the high half of the size. In version 4 the 1 there adds 2^32: 4294967296 +
    // 100 = 4294967396. Version 3 ignores it and keeps 100.
    file.setEntryU32(u"X", 124, 1);
    NativeCFB cfb(file.bytes);
    EXPECT_EQ(cfb.entries()[1].size, version == 4 ? 4294967396.0 : 100.0);
  }
}

TEST(NativeCFBTests, UnusualMiniShiftAndCutoffOnlyWarn) {
  CompoundFile file = writeCompoundFile(sampleTree(), CfbWriteOptions{.version = 4});
  file.setU16(0x20, 9);
  file.setU32(0x38, 512);
  NativeCFB cfb(file.bytes);
  EXPECT_THAT(cfb.warnings(), ElementsAre("unusual mini sector shift 9; assuming 6 (64-byte mini sectors)",
                                          "mini stream cutoff is 512, not 4096; using 4096"));
  EXPECT_EQ(cfb.readStream(indexOf(cfb, u"c")), pattern(70, 3));
}

TEST(NativeCFBTests, DifatChainAndItsDamage) {
  CfbWriteOptions options{.headerDifatSlots = 0, .extraFatSectors = 2};
  CompoundFile file = writeCompoundFile(sampleTree(), options);
  ASSERT_EQ(file.difatSectors.size(), 1u);
  {
    NativeCFB cfb(file.bytes);
    EXPECT_TRUE(cfb.warnings().empty());
    EXPECT_EQ(cfb.readStream(indexOf(cfb, u"d")), pattern(9000, 4));
  }
  // The DIFAT sector names itself as the next one.
  CompoundFile looping = file;
  std::uint32_t d = file.difatSectors[0];
  // A 512-byte DIFAT sector has 128 numbers: 127 name FAT sectors and the last, at offset 508,
  // names the next DIFAT sector.
  looping.setU32(looping.sectorOffset(d) + 127 * 4, d);
  looping.setU32(0x48, 3);
  NativeCFB cfb(looping.bytes);
  EXPECT_THAT(cfb.warnings(), ElementsAre("DIFAT chain loops at sector " + std::to_string(d) + "; stopping",
                                          "header claims 3 DIFAT sectors, walked 1"));
}

TEST(NativeCFBTests, DifatPastEndOfFile) {
  CompoundFile file = writeCompoundFile(sampleTree());
  file.setU32(0x44, 100000);
  // The FAT is still listed in the header, so the file opens. None of the one claimed sector is
  // walked, yet the stop is the only warning; no count mismatch is added.
  file.setU32(0x48, 1);
  NativeCFB cfb(file.bytes);
  EXPECT_THAT(cfb.warnings(), ElementsAre("DIFAT sector 100000 is past end of file; stopping"));
}

TEST(NativeCFBTests, HeaderDifatSkipsFreeSlots) {
  CompoundFile file = writeCompoundFile(sampleTree());
  // Move the only FAT sector number to slot 3, leaving free slots before it.
  std::uint32_t fat = file.u32(0x4C);
  // 0xFFFFFFFF is a free slot to skip, not the end of the list. A reader that stopped at it would
  // find an empty FAT and refuse the file.
  file.setU32(0x4C, 0xFFFFFFFF);
  file.setU32(0x4C + 3 * 4, fat);
  NativeCFB cfb(file.bytes);
  EXPECT_TRUE(cfb.warnings().empty());
  EXPECT_EQ(cfb.readStream(indexOf(cfb, u"b")), pattern(5000, 2));
}

TEST(NativeCFBTests, MiniFatCountMismatchWarns) {
  CompoundFile file = writeCompoundFile(sampleTree());
  file.setU32(0x40, 7);
  NativeCFB cfb(file.bytes);
  EXPECT_THAT(cfb.warnings(), ElementsAre("header claims 7 MiniFAT sectors, chain walked 1"));
}

TEST(NativeCFBTests, RepeatedDirectoryEntries) {
  CompoundFile file = writeCompoundFile(CfbNode::folder(
      u"", {CfbNode::folder(u"A", {CfbNode::stream(u"x", pattern(10))}), CfbNode::folder(u"B")}));
  std::uint32_t x = file.entryId(u"A/x");
  // Offset 76 is an entry's child link and 72 its right sibling. The first way to reach x wins, so
  // it is listed once, under A.
  file.setEntryU32(u"B", 76, x);  // B's child is A's child too
  file.setEntryU32(u"A/x", 72, 0);  // and x names the root as its sibling
  NativeCFB cfb(file.bytes);
  std::vector<std::u16string> names;
  for (const auto& entry : cfb.entries()) names.push_back(entry.name);
  EXPECT_THAT(names, ElementsAre(u"Root Entry", u"A", u"x", u"B"));
  EXPECT_EQ(cfb.entries()[2].parent, 1);
  EXPECT_THAT(cfb.warnings(), Contains("directory entry 0 appears twice; ignoring the repeat"));
  EXPECT_THAT(cfb.warnings(), Contains("directory entry " + std::to_string(x) + " appears twice; ignoring the repeat"));
}

TEST(NativeCFBTests, DuplicatePathsAreReported) {
  CompoundFile file = writeCompoundFile(CfbNode::folder(
      u"", {CfbNode::stream(u"a/b", pattern(5)), CfbNode::folder(u"a", {CfbNode::stream(u"b", pattern(6))}),
            CfbNode::stream(u"z", pattern(7)), CfbNode::stream(u"z", pattern(8))}));
  NativeCFB cfb(file.bytes);
  EXPECT_THAT(cfb.warnings(),
              ElementsAre("duplicate path \"a/b\"; keeping the first", "duplicate path \"z\"; keeping the first"));
  EXPECT_EQ(cfb.entries().size(), 6u);
  // The directory's tree alone is the same tree, without looking for what only warns.
  NativeCFB tree(file.bytes, NativeCFB::Reading::directoryTree);
  EXPECT_EQ(tree.entries(), cfb.entries());
  EXPECT_THAT(tree.warnings(), IsEmpty());
}

TEST(NativeCFBTests, DuplicatePathWarningsNameTheLastEightNames) {
  CfbNode leaf = CfbNode::folder(u"f9", {CfbNode::stream(u"z", pattern(1)), CfbNode::stream(u"z", pattern(2))});
  // Built from the inside out, ending with f0 around the rest. The path has 11 names, f0 to f9 and
  // z; the warning keeps the last eight, f3 to z, and the ellipsis stands for f0, f1 and f2.
  for (int level = 8; level >= 0; --level)
    leaf = CfbNode::folder(u"f" + std::u16string(1, static_cast<char16_t>(u'0' + level)), {std::move(leaf)});
  NativeCFB cfb(writeCompoundFile(CfbNode::folder(u"", {std::move(leaf)})).bytes);
  EXPECT_THAT(cfb.warnings(), ElementsAre("duplicate path \"\u2026/f3/f4/f5/f6/f7/f8/f9/z\"; keeping the first"));
}

TEST(NativeCFBTests, SelfLoopsEverywhereStopWithOneWarningEach) {
  CompoundFile file = writeCompoundFile(sampleTree());
  for (std::uint32_t s : file.directorySectors) file.setFat(s, s);
  for (std::uint32_t s : file.miniFatSectors) file.setFat(s, s);
  NativeCFB cfb(file.bytes);
  // The MiniFAT is read before the directory, which fixes the order of the warnings. Each chain
  // stops at its first sector, so self-loops in later sectors are not reached and add nothing.
  EXPECT_THAT(cfb.warnings(),
              ElementsAre("MiniFAT chain loops at sector " + std::to_string(file.miniFatSectors[0]) + "; truncating",
                          "directory chain loops at sector " + std::to_string(file.directorySectors[0]) +
                              "; truncating"));
}

TEST(NativeCFBTests, ChainsLongerThanTheFileAllowsFailFast) {
  // Four thousand FAT sectors chain every table slot to the next: half a million steps from a
  // two-megabyte file.
  CompoundFile file = writeCompoundFile(sampleTree(), CfbWriteOptions{.extraFatSectors = 4000});
  std::uint32_t slots = static_cast<std::uint32_t>(file.fatSectors.size() * 128);
  // s + 1 < slots keeps the last link inside the table. No sector comes twice, so the loop check
  // cannot end this chain; the limit on total steps has to, and it throws instead of warning.
  for (std::uint32_t s = file.directorySectors[0]; s + 1 < slots; ++s) file.setFat(s, s + 1);
  EXPECT_EQ(failure(file.bytes), "compound file is inconsistent: its sector chains are longer than the file allows");
}

TEST(NativeCFBTests, CopyBudgetBoundsRepeatedReads) {
  CompoundFile file = writeCompoundFile(CfbNode::folder(u"", {CfbNode::stream(u"X", pattern(5000))}));
  NativeCFB cfb(file.bytes);
  std::string sentence;
  // The budget belongs to the reader and is used up across calls: one read is fine, but 2000 would
  // copy 10,000,000 bytes from a file of a few thousand. The loop ends at the first refusal.
  for (int i = 0; i < 2000 && sentence.empty(); ++i) {
    try {
      cfb.readStream(1);
    } catch (const MailParseError& error) {
      sentence = error.description;
    }
  }
  EXPECT_EQ(sentence, "compound file is inconsistent: its streams claim more data than the file holds");
}

TEST(NativeCFBTests, TruncatedFileReadsZerosPastTheEnd) {
  CompoundFile file = writeCompoundFile(CfbNode::folder(u"", {CfbNode::stream(u"a", pattern(10)),
                                                              CfbNode::stream(u"X", pattern(5000))}));
  Bytes cut(file.bytes.begin(), file.bytes.end() - 1000);
  NativeCFB cfb(cut);
  Bytes x = cfb.readStream(2);
  ASSERT_EQ(x.size(), 5000u);
  // Byte 4999 was written as 1 + 34993 + 19 = 35013, which is 197 modulo 256, so the 0 comes from
  // filling in for the lost end, not from the data.
  EXPECT_EQ(x[4999], 0);
  EXPECT_EQ(x[0], pattern(5000)[0]);
}

}  // namespace
}  // namespace letterwise
