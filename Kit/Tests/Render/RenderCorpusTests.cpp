#include <gtest/gtest.h>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Model/Error.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// What `letterwise show` does with each file, in every view: every message yields text.
TEST(RenderCorpusTests, EveryCorpusMessageRendersInEveryView) {
  auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto engine = Engines::make("native");
  const MessageRenderer renderer;
  int rendered = 0;
  for (const auto& path : files) {
    ParsedMessage message;
    try {
      message = MessageLoader::load(path, *engine, MessageLoader::Limit::preview());
    } catch (const Error&) {
      continue;  // the loader's own tests cover refusals
    }
    for (BodyView view : allCases<BodyView>()) {
      StyledText text = renderer.attributedString(message, view);
      EXPECT_FALSE(terminalText(text, true).empty()) << path;
    }
    ++rendered;
  }
  EXPECT_GT(rendered, 0);
}

}  // namespace
}  // namespace letterwise
