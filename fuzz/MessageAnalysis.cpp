// The analysis of any message a reader could give, under the preview's limits and in full,
// with LinkInspector over every link of its bodies: every limit held, hops numbered in order,
// counts that agree, exactly one of a digest and its reason per attachment, sentences without
// control characters, and a result that reads back from its JSON as it was.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "FuzzMessage.hpp"
#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"

namespace {

using namespace letterwise;
using fuzzcheck::require;

bool within(std::size_t count, std::optional<std::int64_t> limit) {
  return !limit || static_cast<std::int64_t>(count) <= *limit;
}

// No C0 or C1 control character, nor DEL: a sentence is read on one line.
bool noControls(const std::string& text) {
  const std::u32string scalars = utf8ToCodePoints(text);
  for (char32_t c : scalars)
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  return true;
}

void check(const MessageAnalysis& analysis, const AnalysisLimits& limits, const ParsedMessage& message) {
  require(analysis.limits == limits);
  require(within(analysis.links.size(), limits.maxLinks));
  require(within(analysis.headers.size(), limits.maxHeaders));
  require(within(analysis.route.hops.size(), limits.maxReceivedHops));
  require(within(analysis.structure.size(), limits.maxStructureLines));
  require(analysis.headersTotal >= static_cast<std::int64_t>(analysis.headers.size()));
  require(analysis.hasTransportHeaders == (analysis.headersTotal > 0));
  require(analysis.linksOmitted >= 0 && analysis.route.hopsOmitted >= 0);
  for (std::size_t i = 0; i < analysis.route.hops.size(); ++i)
    require(analysis.route.hops[i].number == static_cast<std::int64_t>(i + 1));
  require(analysis.attachments.size() == message.evidence->attachments.size());
  std::size_t hashed = 0;
  for (const auto& report : analysis.attachments) {
    require(report.sha256.has_value() != report.hashNote.has_value());
    if (report.sha256) ++hashed;
    require(report.archiveMembers.size() <= 200);
  }
  require(within(hashed, limits.maxAttachmentsHashed));
  for (const auto& link : analysis.links) require(link.occurrences >= 1 && fuzzcheck::isValidUtf8(link.url));
  for (const auto& flag : analysis.flags) require(!flag.sentence.empty() && noControls(flag.sentence));
  for (const auto& note : analysis.sender.notes) require(noControls(note));
  require(fromJson<MessageAnalysis>(toJson(analysis)) == analysis);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ParsedMessage message = fuzzcheck::messageFrom(data, size);
  // The input itself stands for the file the message came from, for the structure outline.
  const ByteView source(data, size);
  for (const AnalysisLimits& limits : {AnalysisLimits::preview, AnalysisLimits::full}) {
    const auto analysis = MessageAnalyzer::analyze(message, source, MailFormat::eml, limits);
    require(analysis.has_value());
    check(*analysis, limits, message);
  }
  return 0;
}
