#include <gtest/gtest.h>

#include "LetterwiseKit/Containers/ZipDirectory.hpp"
#include "Support/ZipWriter.hpp"

namespace letterwise {
namespace {

using test::ZipWriter;

std::vector<std::string> names(const ZipDirectory::Listing& listing) {
  std::vector<std::string> out;
  for (const auto& e : listing.entries) out.push_back(e.name);
  return out;
}

ZipWriter numbered(int count) {
  ZipWriter zip;
  for (int i = 0; i < count; ++i) zip.add("file" + std::to_string(i) + ".txt", "x");
  return zip;
}

TEST(ZipDirectoryTests, ListsTheCentralDirectoryInOrder) {
  auto bytes = ZipWriter().add("a.txt", "hello").add("dir/", "").add("secret.bin", "zz", ZipWriter::encrypted).build();
  auto listing = ZipDirectory::read(bytes, 100);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"a.txt", "dir/", "secret.bin"}));
  EXPECT_FALSE(listing.entries[0].encrypted);
  EXPECT_TRUE(listing.entries[2].encrypted);
  EXPECT_FALSE(listing.truncated);
}

TEST(ZipDirectoryTests, StopsAtTheLimit) {
  auto bytes = numbered(100).build();
  auto cut = ZipDirectory::read(bytes, 10);
  EXPECT_EQ(cut.entries.size(), 10u);
  EXPECT_TRUE(cut.truncated);
  auto whole = ZipDirectory::read(bytes, 100);
  EXPECT_EQ(whole.entries.size(), 100u);
  EXPECT_FALSE(whole.truncated);
}

TEST(ZipDirectoryTests, ReadsTheEndRecordNearestTheEnd) {
  // A comment holding a second end-record signature with nonsense after it: the signature
  // nearest the end wins, so the false record is read and its bad offset sends the reader
  // to the local headers, which still give the right names.
  ZipWriter zip = ZipWriter().add("real.txt", "r");
  zip.comment = std::string("PK\x05\x06", 4) + std::string(18, '\xFF');
  auto listing = ZipDirectory::read(zip.build(), 10);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"real.txt"}));

  // An end record in the comment that is itself readable is believed.
  ZipWriter decoy = ZipWriter().add("real.txt", "r");
  Bytes inner = ZipWriter().build();  // an empty archive: just its end record
  decoy.comment.assign(inner.begin(), inner.end());
  auto decoyListing = ZipDirectory::read(decoy.build(), 10);
  EXPECT_TRUE(decoyListing.entries.empty());
  EXPECT_FALSE(decoyListing.truncated);
}

TEST(ZipDirectoryTests, EmptyArchiveHasNoEntries) {
  auto listing = ZipDirectory::read(ZipWriter().build(), 10);
  EXPECT_TRUE(listing.entries.empty());
  EXPECT_FALSE(listing.truncated);
}

TEST(ZipDirectoryTests, NamesAreUtf8OnlyWhenFlagged) {
  auto bytes = ZipWriter()
                   .add("caf\xC3\xA9.txt", "", ZipWriter::utf8Name)
                   .add("caf\xE9\x81.txt")
                   .add("bad\xFF.txt", "", ZipWriter::utf8Name)
                   .build();
  EXPECT_EQ(names(ZipDirectory::read(bytes, 10)),
            (std::vector<std::string>{"caf\u00E9.txt", "caf\u00E9\u0081.txt", "bad\uFFFD.txt"}));
}

TEST(ZipDirectoryTests, LostCentralDirectoryIsWalkedFromTheLocalHeaders) {
  ZipWriter cut = ZipWriter().add("one.txt", "1111").add("two.txt", "22").add("three.txt", "3");
  cut.centralDirectory = false;
  auto listing = ZipDirectory::read(cut.build(), 10);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
  EXPECT_FALSE(listing.truncated);

  auto limited = ZipDirectory::read(cut.build(), 2);
  EXPECT_EQ(limited.entries.size(), 2u);
  EXPECT_TRUE(limited.truncated);

  ZipWriter descriptor = ZipWriter().add("a", "1").add("b", "2", ZipWriter::dataDescriptor).add("c", "3");
  descriptor.centralDirectory = false;
  auto stopped = ZipDirectory::read(descriptor.build(), 10);
  EXPECT_EQ(names(stopped), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(stopped.truncated);
}

TEST(ZipDirectoryTests, ClaimsBeyondTheBytesCostNothing) {
  // An end record claiming 65535 entries at an offset past the end: no entries are read
  // from the directory, so the reader falls back to the local headers.
  ZipWriter liar = ZipWriter().add("only.txt", "o");
  liar.claimedTotal = 0xFFFE;
  liar.claimedStart = 0x7FFFFFF0;
  auto listing = ZipDirectory::read(liar.build(), 10000);
  EXPECT_EQ(names(listing), (std::vector<std::string>{"only.txt"}));

  // A true offset with an inflated count lists what is there and says it is cut.
  ZipWriter inflated = numbered(3);
  inflated.claimedTotal = 5000;
  auto many = ZipDirectory::read(inflated.build(), 10000);
  EXPECT_EQ(many.entries.size(), 3u);
  EXPECT_FALSE(many.truncated);
  auto limited = ZipDirectory::read(inflated.build(), 2);
  EXPECT_EQ(limited.entries.size(), 2u);
  EXPECT_TRUE(limited.truncated);
}

TEST(ZipDirectoryTests, Zip64EndRecordsGiveTheCountAndOffset) {
  ZipWriter zip = numbered(3);
  zip.zip64 = true;
  auto listing = ZipDirectory::read(zip.build(), 10);
  EXPECT_EQ(listing.entries.size(), 3u);
  EXPECT_FALSE(listing.truncated);

  // Without the locator the end record's 0xFFFF count and 0xFFFFFFFF offset stay, the
  // directory cannot be found, and the local headers are walked instead.
  zip.zip64Locator = false;
  auto fallback = ZipDirectory::read(zip.build(), 10);
  EXPECT_EQ(fallback.entries.size(), 3u);

  // Without the locator and with a limit below the 0xFFFF claim: the walk stops at the limit.
  auto limited = ZipDirectory::read(zip.build(), 2);
  EXPECT_EQ(limited.entries.size(), 2u);
  EXPECT_TRUE(limited.truncated);
}

TEST(ZipDirectoryTests, DamagedInputGivesShortOrEmptyListings) {
  auto whole = numbered(5).build();
  for (std::size_t length = 0; length <= whole.size(); ++length) {
    auto listing = ZipDirectory::read(ByteView(whole).first(length), 10);
    EXPECT_LE(listing.entries.size(), 5u) << length;
  }
  EXPECT_TRUE(ZipDirectory::read(ByteView{}, 10).entries.empty());
  Bytes noise(1000, 0x50);
  EXPECT_TRUE(ZipDirectory::read(noise, 10).entries.empty());
}

}  // namespace
}  // namespace letterwise
