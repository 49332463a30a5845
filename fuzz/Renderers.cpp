// Any message a reader could give, rendered as the reader and the inspector show it: the body
// in each view with its header block, the inspector's card in each state, its sections
// unfolded and each on its own. Nothing crashes or hangs; the text is well-formed with no
// control character but the tab and the line feed; no more than the caps of attachments are
// described and of pictures marked, each with its note.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.hpp"
#include "FuzzMessage.hpp"
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace {

using namespace letterwise;
using fuzzcheck::require;

void checkText(const StyledText& text) {
  const std::u16string& units = text.string();
  require(fuzzcheck::wellFormed(units));
  for (char16_t unit : units)
    require(unit == u'\n' || unit == u'\t' || (unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F)));
}

std::size_t occurrences(const std::u16string& text, std::u16string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::u16string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ParsedMessage message = fuzzcheck::messageFrom(data, size);
  const MessageRenderer renderer;
  // What the message's own text says like a placeholder, which is no placeholder.
  std::size_t written = 0;
  for (const auto& own : {message.html, message.text})
    if (own)
      for (std::u16string_view reason : {u"\u2014 not in the message]", u"\u2014 could not be shown]"})
        written += occurrences(utf8ToUtf16(*own), reason);
  for (BodyView view : {BodyView::original, BodyView::formatted, BodyView::plainText}) {
    const StyledText text = renderer.attributedString(message, view);
    checkText(text);
    std::size_t placeholders = 0;
    for (std::u16string_view reason : {u"\u2014 not in the message]", u"\u2014 could not be shown]"})
      placeholders += occurrences(text.string(), reason);
    require(placeholders <= ListCaps::imagePlaceholders + written);
  }
  checkText(renderer.headerBlock(message));

  const auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview);
  require(analysis.has_value());
  const AnalysisRenderer inspector(13, "en_US", TimeZone::utc());
  for (InspectorCard state : allCases<InspectorCard>()) checkText(inspector.card(*analysis, message, state));
  InspectorSections all;
  for (InspectorSection section : allCases<InspectorSection>()) {
    all.insert(section);
    checkText(inspector.standalone(section, *analysis, message));
  }
  checkText(inspector.sections(*analysis, message, all, true));
  checkText(inspectorPrintout(inspector, *analysis, message));

  // However many attachments, at most the cap is described, and the rest are counted.
  const StyledText attachments = inspector.attachmentsBody(*analysis);
  const std::u16string& units = attachments.string();
  require(occurrences(units, u"\nSize:\t") + (units.starts_with(u"Size:\t") ? 1 : 0) <= ListCaps::attachments);
  if (analysis->attachments.size() > ListCaps::attachments)
    require(units.find(u"more attachments are not listed") != std::u16string::npos ||
            units.find(u"more attachment is not listed") != std::u16string::npos);
  return 0;
}
