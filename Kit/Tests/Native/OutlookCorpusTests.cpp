#include <gtest/gtest.h>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Native/NativeCFB.hpp"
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

}  // namespace
}  // namespace letterwise
