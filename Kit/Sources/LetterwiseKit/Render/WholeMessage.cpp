// A whole message and its inspector in one styled text, for a host that shows or prints them
// in one view rather than in panes of its own.

#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

StyledText MessageRenderer::attributedString(const ParsedMessage& message,
                                             const std::optional<MessageAnalysis>& analysis,
                                             const InspectorSections& expanded, InspectorCard card, BodyView view,
                                             const ShownBody* shown) const {
  if (!analysis) return attributedString(message, view, shown);
  const AnalysisRenderer inspector(options.bodyFontSize, options.locale, options.timeZone);
  StyledText text = inspector.card(*analysis, message, card);
  text.append(attributedString(message, view, shown));
  text.append(inspector.sections(*analysis, message, expanded, true));
  return text;
}

}  // namespace letterwise
