/*
 * Runs the messages of a shared corpus through the script engine and the analyzer, under both the
 * preview and the full limits. Each file is read, its format detected, and the message parsed and
 * analysed; the result is then checked for consistency and for an unchanged JSON round trip.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

void expectInvariants(const MessageAnalysis& analysis, const std::filesystem::path& path) {
  const auto& limits = analysis.limits;
  if (limits.maxHeaders) {
    EXPECT_LE(static_cast<std::int64_t>(analysis.headers.size()), *limits.maxHeaders) << path;
  }
  EXPECT_GE(analysis.headersTotal, static_cast<std::int64_t>(analysis.headers.size())) << path;
  // Holds in both directions: no headers means no transport headers, and the reverse.
  EXPECT_EQ(analysis.hasTransportHeaders, analysis.headersTotal != 0) << path;
  if (limits.maxLinks) {
    EXPECT_LE(static_cast<std::int64_t>(analysis.links.size()), *limits.maxLinks) << path;
  }
  for (std::size_t i = 0; i < analysis.route.hops.size(); ++i)
    EXPECT_EQ(analysis.route.hops[i].number, static_cast<std::int64_t>(i) + 1) << path;
  // The index points into the headers that were kept, so a record from a header beyond the limit
  // would break this.
  for (const auto& record : analysis.authentication.records)
    EXPECT_LT(record.headerIndex, static_cast<std::int64_t>(analysis.headers.size())) << path;
}

// Real messages through the script engine, which fills the evidence: every analysis keeps
// its invariants and survives the trip to the application as JSON.
TEST(MessageAnalyzerCorpusTests, AnalysesEveryParsedCorpusMessage) {
  const auto files = test::corpusFiles({".eml", ".msg", ".emlx", ".mht"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  JSCMessageParser engine;
  int analysed = 0;
  int flagged = 0;
  for (const auto& path : files) {
    const Bytes file = readWholeFile(path);
    const MailFormat format = detectMailFormat(file, path.filename().string());
    ParsedMessage message;
    try {
      message = engine.parse(file, path.filename().string(), format);
    } catch (const MailParseError&) {
      continue;
    }
    const auto source = MessageAnalyzer::source(file, format);
    for (const auto* limits : {&AnalysisLimits::preview, &AnalysisLimits::full}) {
      const auto analysis = MessageAnalyzer::analyze(message, source.bytes(), format, *limits);
      if (!analysis) continue;
      expectInvariants(*analysis, path);
      EXPECT_EQ(fromJson<MessageAnalysis>(parseJson(serializeJson(toJson(*analysis)))), *analysis) << path;
      // Counted under one set of limits, so that a file counts once.
      if (limits == &AnalysisLimits::full) {
        ++analysed;
        if (!analysis->flags.empty()) ++flagged;
      }
    }
  }
  // Keeps the test from passing when most files are skipped: 5 files need at least 3 analyses.
  EXPECT_GT(analysed, static_cast<int>(files.size()) / 2);
  EXPECT_GT(flagged, 0);
}

}  // namespace
}  // namespace letterwise
