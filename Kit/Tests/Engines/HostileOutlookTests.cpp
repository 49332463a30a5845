// Outlook messages damaged the ways an attacker would damage them (chains and directory links
// that loop, tables of zeros, sizes far past the file, a shortened file) through both engines:
// each read ends, says what it repaired, and never invents content.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "Support/MsgBuilder.hpp"

namespace letterwise {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using test::CompoundFile;

const std::u16string attachmentData = u"__attach_version1.0_#00000000/__substg1.0_37010102";
const std::u16string subjectStream = u"__substg1.0_0037001F";
const std::u16string bodyStream = u"__substg1.0_1000001F";

// Eight sectors of the attachment, each filled with its own letter, A to H.
Bytes lettered() {
  // Eight sectors of 512 bytes make 4096, the size from which a compound file keeps a stream in
  // regular sectors instead of the mini stream. That is why the tests break this chain through the
  // FAT; the letters show which sectors were read.
  Bytes data;
  for (char letter = 'A'; letter <= 'H'; ++letter) data.insert(data.end(), 512, static_cast<std::uint8_t>(letter));
  return data;
}

// The body's 74 characters take 148 bytes in UTF-16, which is three mini sectors of 64; with a
// much shorter text the mini chain damage below would not be walked.
CompoundFile sampleMessage() {
  test::MsgPart attachment;
  attachment.unicode(0x3707, "letters.bin").binary(0x3701, lettered());
  test::MsgPart message;
  message.unicode(0x0037, "Quarterly")
      .unicode(0x1000, "The figures for the quarter are attached, with the notes from the meeting.");
  message.attachments.push_back(attachment);
  return test::buildMsgFile(message);
}

// Both engines are made at the first call and reused by each later one. A name other than "jsc"
// gives the native engine, so a misspelling here does not fail.
MessageParsing& engine(const std::string& name) {
  static auto script = Engines::make("jsc");
  static auto native = Engines::make("native");
  return name == "jsc" ? *script : *native;
}

// A refusal becomes std::nullopt; an exception of another type passes through and fails the test.
std::optional<ParsedMessage> parsed(const std::string& engineName, ByteView bytes) {
  try {
    return engine(engineName).parse(bytes, "damaged.msg", MailFormat::msg);
  } catch (const MailParseError&) {
    return std::nullopt;
  }
}

struct Damage {
  std::string name;
  std::function<void(CompoundFile&)> apply;
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> list{
      {"directory chain loops back",
       [](CompoundFile& f) { f.setFat(f.directorySectors.back(), f.directorySectors[0]); }},
      {"MiniFAT sector points at itself",
       [](CompoundFile& f) {
         f.setFat(f.miniFatSectors[0], f.miniFatSectors[0]);
         f.setU32(0x40, 0x7FFFFFFF);
       }},
      {"mini stream chain loops",
       [](CompoundFile& f) { f.setFat(f.miniStreamSectors.back(), f.miniStreamSectors[0]); }},
      // The body needs three mini sectors; a chain is only walked as far as its stream needs.
      {"mini sector points at itself",
       [](CompoundFile& f) { f.setMiniFat(f.startSector(bodyStream), f.startSector(bodyStream)); }},
      {"entry is its own sibling", [](CompoundFile& f) { f.setEntryU32(subjectStream, 68, f.entryId(subjectStream)); }},
      {"siblings form a ring",
       [](CompoundFile& f) {
         // Offsets 68 and 72 are the two sibling links of an entry. Setting both in both entries
         // leads a walk from subject to body and back again, whichever side it takes first.
         const std::uint32_t subject = f.entryId(subjectStream);
         const std::uint32_t body = f.entryId(u"__substg1.0_1000001F");
         f.setEntryU32(subjectStream, 68, body);
         f.setEntryU32(subjectStream, 72, body);
         f.setEntryU32(u"__substg1.0_1000001F", 68, subject);
         f.setEntryU32(u"__substg1.0_1000001F", 72, subject);
       }},
      {"storage holds itself",
       [](CompoundFile& f) {
         const std::u16string folder = u"__attach_version1.0_#00000000";
         // The data stream lies inside this storage, so a walk that goes down into the folder
         // meets the folder again as a sibling of its own content.
         f.setEntryU32(attachmentData, 68, f.entryId(folder));
       }},
      {"FAT of zeros",
       [](CompoundFile& f) {
         // A zero entry means that sector 0 comes next, so each chain leads to sector 0 and stays
         // there. One FAT sector holds 128 entries of four bytes, 512 bytes in all.
         for (std::uint32_t sector : f.fatSectors)
           for (int slot = 0; slot < 128; ++slot) f.setU32(f.sectorOffset(sector) + slot * 4, 0);
       }},
      {"subject claims two gigabytes", [](CompoundFile& f) { f.setEntryU32(subjectStream, 120, 0x7FFFFFF0); }},
      {"attachment chain loops",
       [](CompoundFile& f) {
         // Adding 3 counts on the builder laying the eight sectors side by side: the fourth one,
         // D, then leads back to A.
         const std::uint32_t first = f.startSector(attachmentData);
         f.setFat(first + 3, first);
       }},
  };
  return list;
}

TEST(HostileOutlookTests, DamagedStructuresEndWithAWarning) {
  for (const Damage& damage : damages()) {
    CompoundFile file = sampleMessage();
    damage.apply(file);
    for (const std::string name : {"jsc", "native"}) {
      SCOPED_TRACE(damage.name + " / " + name);
      auto message = parsed(name, file.bytes);
      if (!message) continue;  // refusing a file whose tables are gone is an answer too
      EXPECT_FALSE(message->warnings.empty());
    }
  }
}

TEST(HostileOutlookTests, ALoopingChainIsCutNotRepeated) {
  CompoundFile file = sampleMessage();
  const std::uint32_t first = file.startSector(attachmentData);
  file.setFat(first + 3, first);  // A B C D A …
  auto message = parsed("jsc", file.bytes);
  ASSERT_TRUE(message);
  ASSERT_TRUE(message->evidence);
  ASSERT_EQ(message->evidence->attachments.size(), 1u);
  const SharedBytes& content = message->evidence->attachments[0].content;
  const Bytes letters = lettered();
  // Four sectors of 512 bytes are read before the chain returns to its start, hence 2048 of the
  // declared 4096: the content ends after D instead of filling up with a second A to D.
  EXPECT_EQ(content, Bytes(letters.begin(), letters.begin() + 4 * 512));
  EXPECT_THAT(message->warnings, Contains(HasSubstr("chain loops at sector " + std::to_string(first))));
  EXPECT_THAT(message->warnings, Contains("stream \"__substg1.0_37010102\" declares 4096 bytes but its chain yields 2048"));
}

TEST(HostileOutlookTests, AShortenedFileSaysSo) {
  CompoundFile file = sampleMessage();
  for (std::size_t cut : {std::size_t{700}, file.bytes.size() / 2, file.bytes.size() - 600}) {
    // The cuts remove a little over one sector, half the file, and all but the first 600 bytes,
    // which leave the 512-byte header and 88 bytes after it.
    Bytes shortened(file.bytes.begin(), file.bytes.end() - static_cast<std::ptrdiff_t>(cut));
    for (const std::string name : {"jsc", "native"}) {
      SCOPED_TRACE(name + " less " + std::to_string(cut));
      auto message = parsed(name, shortened);
      if (!message) continue;
      EXPECT_THAT(message->warnings,
                  Contains("The file is shorter than its structure says; parts of the message may be missing."));
    }
  }
  // The whole file must give no warning, which ties the warning above to the cut.
  for (const std::string name : {"jsc", "native"}) {
    auto whole = parsed(name, file.bytes);
    ASSERT_TRUE(whole) << name;
    EXPECT_THAT(whole->warnings, ::testing::IsEmpty()) << name;
  }
}

}  // namespace
}  // namespace letterwise
