// The Authentication section: every recorded result, top first and as written, checked by
// nothing here; the topmost record is pointed out because the recipient's own server normally
// writes it.

#include <string>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

// Bounds the length of one result line. Properties past the eighth are dropped without a note.
constexpr std::size_t maxPropertiesShown = 8;

// Builds a line such as "spf=pass   a=b  c=d": three spaces set the properties apart from the
// verdict, two part them from each other. Each piece comes from the file, so it passes through
// identifier with its own length cap before it is shown.
std::string resultLine(const AuthResult& result) {
  std::string line = identifier(result.method, 40) + "=" + identifier(result.result, 40);
  if (!result.properties.empty()) {
    line += "   ";
    for (std::size_t i = 0; i < result.properties.size() && i < maxPropertiesShown; ++i) {
      if (i > 0) line += "  ";
      line += identifier(result.properties[i].key, 40) + "=" + identifier(result.properties[i].value, 120);
    }
  }
  return line + "\n";
}

}  // namespace

StyledText AnalysisRenderer::authenticationBody(const MessageAnalysis& analysis) const {
  const auto& authentication = analysis.authentication;
  StyledText body;
  // With neither records nor Received-SPF values a single note stands for the whole section. ARC
  // records are in records too, so a message that has nothing else still gets the full layout
  // below.
  if (authentication.records.empty() && authentication.receivedSPF.empty()) {
    if (authentication.dkimSignatures > 0) {
      body.append(noteLine(signedNotVerified(authentication.dkimSignatures) + "\n"));
      return body;
    }
    // Omitted hops count as a route, so a message whose hops were all left out is not said to lack
    // routing information.
    const bool hasRoute = !analysis.route.hops.empty() || analysis.route.hopsOmitted > 0;
    body.append(noteLine(hasRoute ? "No authentication results are recorded in this file.\n"
                                  : "No routing or authentication information in this file.\n"));
    return body;
  }

  const Attributes heading =
      run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label), paragraph(indent, indent, 4, 2));
  const Attributes resultRun =
      run(Font::monospaced(size - 2), colour(ColorToken::label), paragraph(2 * indent, 2 * indent, 0, 2));
  const Attributes emptyRun =
      run(Font::system(size - 1), colour(ColorToken::secondaryLabel), paragraph(2 * indent, 2 * indent, 0, 2));

  StyledText intro = noteLine("Shown top first, as recorded; Letterwise checks none of them.\n");
  // The range stops one short of the length, which keeps the tooltip off the closing newline.
  intro.setAttribute(TextKey::toolTip,
                     std::string("The topmost Authentication-Results header is normally written by the recipient’s own "
                                 "mail server. Those below it were added earlier by servers the message passed through "
                                 "— or written by the sender, who can put anything in a header."),
                     {0, intro.length() - 1});
  body.append(intro);

  // Can be null although records exist, for instance when they are all ARC results, so each use
  // below tests it first.
  const AuthRecord* topmost = authentication.topmost();
  // The note names the server, so a topmost record without an authservID gets none.
  if (authentication.topmostAppearsInRoute == false && topmost && topmost->authservID)
    body.append(noteLine(identifier(*topmost->authservID, 120) +
                         ", which wrote the topmost result, does not appear as a receiving server (“by”) in the "
                         "Received headers.\n"));

  for (const auto& record : listed(authentication.records)) {
    // The topmost record is recognised by its headerIndex. When topmost is null, no title gets the
    // prefix.
    std::string title = topmost && record.headerIndex == topmost->headerIndex ? "Topmost " : "";
    title += identifier(record.headerName, 60);
    if (record.arcInstance) title += " (ARC set " + std::to_string(*record.arcInstance) + ")";
    title +=
        record.authservID ? " — reported by " + identifier(*record.authservID, 120) : " — no reporting server named";
    body.append(title + "\n", heading);
    for (const auto& result : record.results) body.append(resultLine(result), resultRun);
    // Keeps the heading of a record without results from standing over nothing.
    if (record.results.empty()) body.append("no results recorded\n", emptyRun);
  }
  // These values are not split into method and result: each is shown as one line of prose, cut at
  // 400, under a heading of its own.
  for (const auto& value : listed(authentication.receivedSPF)) {
    body.append("Received-SPF\n", heading);
    body.append(prose(value, 400) + "\n", resultRun);
  }
  return body;
}

}  // namespace letterwise
