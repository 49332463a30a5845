#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Model/Error.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

// What the inspector shows may come from the file, but never a control or direction mark that
// could redraw the text around it: line feeds and tabs are the inspector's own.
bool onlyVisibleCharacters(const StyledText& text) {
  for (char32_t c : utf8ToCodePoints(text.plainText())) {
    if (c == U'\n' || c == U'\t') continue;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
    if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C)
      return false;
  }
  return true;
}

TEST(InspectorCorpusTests, EveryAnalysedCorpusMessageShowsOnlyVisibleText) {
  auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no corpus";
  auto engine = Engines::make("jsc");
  const AnalysisRenderer renderer(13, "en_US", TimeZone::utc());
  const MessageRenderer message;
  const AnalysisRenderer inspector(message.options.bodyFontSize, message.options.locale, message.options.timeZone);
  InspectorSections every;
  for (auto section : allCases<InspectorSection>()) every.insert(section);
  int shown = 0;
  for (const auto& path : files) {
    LoadedMessage loaded;
    try {
      loaded = MessageLoader::load(path, *engine, MessageLoader::Limit::preview(), AnalysisLimits::preview);
    } catch (const Error&) {
      continue;  // the loader's own tests cover refusals
    }
    if (!loaded.analysis) continue;
    for (auto state : allCases<InspectorCard>())
      EXPECT_TRUE(onlyVisibleCharacters(renderer.card(*loaded.analysis, loaded.message, state))) << path;
    const StyledText text = inspectorPrintout(renderer, *loaded.analysis, loaded.message);
    EXPECT_TRUE(onlyVisibleCharacters(text)) << path;
    // The form the views show: the message between the card and every section unfolded.
    const StyledText sections = inspector.sections(*loaded.analysis, loaded.message, every, true);
    const StyledText whole =
        message.attributedString(loaded.message, loaded.analysis, every, InspectorCard::expanded, BodyView::formatted);
    EXPECT_TRUE(whole.plainText().ends_with(sections.plainText())) << path;
    ++shown;
  }
  EXPECT_GT(shown, 0);
}

}  // namespace
}  // namespace letterwise
