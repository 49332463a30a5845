#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// Every file of the shared corpus, whatever its kind, parses natively or fails with a
// sentence: no crash, no hang, no other error (the sanitizer build runs this too).
TEST(NativeMessageParserCorpusTests, EveryFileParsesOrFailsWithASentence) {
  auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  NativeMessageParser engine;
  int parsed = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    Bytes bytes = test::readFixture(path);
    std::string name = path.filename().string();
    try {
      engine.parse(bytes, name, detectMailFormat(bytes, name));
      ++parsed;
    } catch (const MailParseError& error) {
      EXPECT_FALSE(error.description.empty());
    }
  }
  EXPECT_GT(parsed, 0);
}

}  // namespace
}  // namespace letterwise
