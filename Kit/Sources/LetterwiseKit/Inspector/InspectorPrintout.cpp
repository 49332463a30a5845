#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"

namespace letterwise {

StyledText inspectorPrintout(const AnalysisRenderer& renderer, const MessageAnalysis& analysis,
                             const ParsedMessage& message) {
  // Nothing folds here: the card in its fixed form, with no sign that offers a click.
  StyledText text = renderer.card(analysis, message, InspectorCard::fixed);
  for (const InspectorSection section : allCases<InspectorSection>())
    text.append(renderer.standalone(section, analysis, message));
  return text;
}

}  // namespace letterwise
