#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"

namespace letterwise {

StyledText inspectorPrintout(const AnalysisRenderer& renderer, const MessageAnalysis& analysis,
                             const ParsedMessage& message) {
  StyledText text = renderer.card(analysis, message, InspectorCard::expanded);
  for (const InspectorSection section : allCases<InspectorSection>())
    text.append(renderer.standalone(section, analysis, message));
  return text;
}

}  // namespace letterwise
