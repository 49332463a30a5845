// The six sections laid out: as clickable headings that a viewer folds and unfolds, or one at a
// time under a plain heading where nothing folds.

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"

namespace letterwise {

using namespace InspectorRuns;

// Both layouts below get their section text here, so a section reads the same whether it folds or
// not. The switch has no default; a value outside the listed cases falls through to the empty text
// at the end.
StyledText AnalysisRenderer::body(InspectorSection section, const MessageAnalysis& analysis,
                                  const ParsedMessage& message) const {
  switch (section) {
    case InspectorSection::sender:
      return senderBody(analysis, message);
    case InspectorSection::authentication:
      return authenticationBody(analysis);
    case InspectorSection::route:
      return routeBody(analysis);
    case InspectorSection::attachments:
      return attachmentsBody(analysis);
    case InspectorSection::links:
      return linksBody(analysis);
    case InspectorSection::headers: {
      // Parse warnings come from the message and not from the analysis, hence the second call. It
      // adds nothing when there are none.
      StyledText text = headersBody(analysis);
      text.append(parseWarningsBody(message));
      return text;
    }
  }
  return {};
}

// Writes a hint line, then a heading for each section, followed by its body if the section is in
// expanded. With titled set, the hint is the general howTo text with more space above it.
StyledText AnalysisRenderer::sections(const MessageAnalysis& analysis, const ParsedMessage& message,
                                      const InspectorSections& expanded, bool titled) const {
  StyledText text(titled ? std::string(howTo) + "\n" : "Click a heading to show or hide it.\n",
                  run(Font::system(size - 1).withItalic(), colour(ColorToken::secondaryLabel),
                      paragraph(0, 0, titled ? 14 : 6, 2)));
  const ParagraphStyle headingParagraph = paragraph(0, 0, 8, 4);
  for (const InspectorSection section : allCases<InspectorSection>()) {
    const bool open = expanded.contains(section);
    // Built anew for each section because the toggle value carries the section's name, which tells
    // a viewer what was clicked. The body is appended without this value, so a click there does
    // not fold the section.
    Attributes heading = run(Font::system(size, FontWeight::semibold), colour(ColorToken::label), headingParagraph);
    heading.set(InspectorKey::toggle, std::string(toString(section)));
    heading.set(TextKey::cursor, Cursor::pointingHand);
    text.append(std::string(open ? "▾ " : "▸ ") + std::string(title(section)) + summary(section, analysis) + "\n",
                heading);
    // A closed section's body is not built at all; its heading still shows the summary.
    if (open) text.append(body(section, analysis, message));
  }
  return text;
}

// The heading is one size larger than in sections and has no arrow, toggle or cursor, and the body
// follows unconditionally.
StyledText AnalysisRenderer::standalone(InspectorSection section, const MessageAnalysis& analysis,
                                        const ParsedMessage& message) const {
  StyledText text(std::string(title(section)) + summary(section, analysis) + "\n",
                  run(Font::system(size + 1, FontWeight::semibold), colour(ColorToken::label), paragraph(0, 0, 4, 6)));
  text.append(body(section, analysis, message));
  return text;
}

}  // namespace letterwise
