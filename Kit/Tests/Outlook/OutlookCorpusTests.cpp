#include <gtest/gtest.h>

#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Outlook/NativeLZFu.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// Every Outlook file of the shared corpus opens or fails with a sentence; never a crash or
// a hang (the sanitizer build runs this too).
TEST(OutlookCorpusTests, EveryCompoundFileOpensOrFailsWithASentence) {
  auto files = test::corpusFiles({".msg", ".oft"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  int opened = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    Bytes bytes = test::readFixture(path);
    try {
      NativeCFB cfb(bytes);
      ++opened;
      for (std::size_t i = 0; i < cfb.entries().size(); ++i) {
        if (cfb.entries()[i].type != NativeCFB::EntryType::stream) continue;
        try {
          cfb.readStream(static_cast<int>(i));
        } catch (const MailParseError& error) {
          EXPECT_FALSE(error.description.empty());
        }
      }
    } catch (const MailParseError& error) {
      EXPECT_FALSE(error.description.empty());
    }
  }
  EXPECT_GT(opened, 0);
}

TEST(OutlookCorpusTests, EveryOutlookFileParsesOrFailsWithASentence) {
  auto files = test::corpusFiles({".msg", ".oft"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  int parsed = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    Bytes bytes = test::readFixture(path);
    try {
      ParsedMessage message = NativeMSG::parseCounting(bytes).message;
      ParsedMessage summary = NativeMSG::summarizeCounting(bytes, 4096).message;
      EXPECT_EQ(summary.subject, message.subject);
      ++parsed;
    } catch (const MailParseError& error) {
      EXPECT_FALSE(error.description.empty());
    }
  }
  EXPECT_GT(parsed, 0);
}

Bytes withoutLineBreaks(Bytes bytes) {
  std::erase_if(bytes, [](std::uint8_t b) { return b == '\r' || b == '\n'; });
  return bytes;
}

// Published compressed-RTF samples with their expected output. The expected file shares one
// text for both samples and has its line breaks as LF CR, so line breaks are left out.
TEST(OutlookCorpusTests, CompressedRtfSamplesDecompressToTheirPairs) {
  auto dir = test::corpusDir();
  if (!dir || !std::filesystem::exists(*dir / "_oracles" / "msgreader-cs" / "LZFu.bin")) GTEST_SKIP() << "no samples";
  for (std::string name : {"LZFu", "MELA"}) {
    SCOPED_TRACE(name);
    auto base = *dir / "_oracles" / "msgreader-cs" / name;
    Bytes compressed = test::readFixture(base.string() + ".bin");
    EXPECT_EQ(withoutLineBreaks(NativeLZFu::decompress(compressed)),
              withoutLineBreaks(test::readFixture(base.string() + ".rtf")));
  }
}

}  // namespace
}  // namespace letterwise
