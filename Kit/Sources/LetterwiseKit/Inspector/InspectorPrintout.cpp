#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"

#include "LetterwiseKit/Inspector/InspectorRuns.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

StyledText heading(const AnalysisRenderer& renderer, InspectorSection section, const MessageAnalysis& analysis) {
  return StyledText(std::string(title(section)) + AnalysisRenderer::summary(section, analysis) + "\n",
                    run(Font::system(renderer.size + 1, FontWeight::semibold), colour(ColorToken::label),
                        paragraph(0, 0, 4, 6)));
}

}  // namespace

StyledText inspectorPrintout(const AnalysisRenderer& renderer, const MessageAnalysis& analysis,
                             const ParsedMessage& message) {
  StyledText text = renderer.card(analysis, message, InspectorCard::expanded);
  text.append(heading(renderer, InspectorSection::sender, analysis));
  text.append(renderer.senderBody(analysis, message));
  text.append(heading(renderer, InspectorSection::authentication, analysis));
  text.append(renderer.authenticationBody(analysis));
  text.append(heading(renderer, InspectorSection::route, analysis));
  text.append(renderer.routeBody(analysis));
  return text;
}

}  // namespace letterwise
