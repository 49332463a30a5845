// The Links section: every distinct link written out as text, never clickable, with what the
// analysis learned about where it really leads, then notes on the links left out.

#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

using Source = LinkReport::Source;

// Collects the remarks on one link in a fixed order. The tests are independent, so a link can
// gather several, or none, in which case linksBody leaves out the details line.
std::vector<std::string> details(const LinkReport& link) {
  std::vector<std::string> out;
  // Canonical equivalence ignores differences in how accented characters are composed, so text
  // that merely encodes the same URL another way is not reported as different.
  if (link.text && !unicode::canonicallyEquivalent(*link.text, link.url))
    out.push_back("shown as “" + identifier(*link.text, 160) + "”");
  if (link.source == Source::htmlText) out.push_back("in the HTML text");
  if (link.source == Source::plainText) out.push_back("in the plain text");
  // Needs both forms: the remark sets the readable host beside its ASCII form.
  if (link.host && link.asciiHost)
    out.push_back("host " + identifier(*link.host, 120) + " is " + identifier(*link.asciiHost, 160) + " on the wire");
  if (link.rewrittenBy) {
    if (link.originalURL)
      out.push_back("rewritten by " + *link.rewrittenBy + "; original: " + identifier(*link.originalURL, 240));
    else
      out.push_back("rewritten by " + *link.rewrittenBy +
                    "; the original destination is not recoverable from the link");
  }
  if (link.trackedBy)
    out.push_back("through " + *link.trackedBy + "’s click tracking; the destination is not in the link");
  if (link.shortener) out.push_back("URL shortener (" + identifier(*link.shortener, 300) + ")");
  if (link.ipHost) out.push_back("host is the IP address " + identifier(*link.ipHost, 300));
  if (link.lookalike) out.push_back(prose(*link.lookalike, 200));
  if (link.mismatchedTextHost) {
    // Also false when the link has no host, so the remark below can state a destination in words
    // instead of reading an absent value.
    const bool readable = link.host && !LinkInspector::isUnreadableHost(*link.host);
    // With text showing a.example and a link to b.example this reads "text shows a.example; link
    // goes to b.example". The part on disguise is put in before the semicolon when textDisguised
    // is set.
    out.push_back("text shows " + identifier(*link.mismatchedTextHost, 120) +
                  (link.textDisguised ? " through invisible or look-alike characters" : "") + "; link goes to " +
                  (readable ? identifier(*link.host, 120) : "an address with no readable host"));
  }
  // A link with an empty scheme gets no remark, as there would be nothing to name before the
  // colon.
  if (link.scheme != "http" && link.scheme != "https" && link.scheme != "mailto" && !link.scheme.empty())
    out.push_back(identifier(link.scheme, 20) + ": link, not a web address");
  return out;
}

// The separator goes in before every item but the first, so an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += " · ";
    out += item;
  }
  return out;
}

}  // namespace

StyledText AnalysisRenderer::linksBody(const MessageAnalysis& analysis) const {
  // The opening note depends on the kept links alone; the notes on missing ones at the end are
  // added even when the list is empty.
  StyledText body = noteLine(analysis.links.empty()
                                 ? "No links.\n"
                                 : "Every link, as text. Nothing here can be clicked, and none of them was followed "
                                   "or looked up.\n");
  const Attributes linkLine =
      run(Font::monospaced(size - 2), colour(ColorToken::label), paragraph(indent, indent, 4, 2));
  const Attributes detailsLine =
      run(Font::system(size - 1), colour(ColorToken::secondaryLabel), paragraph(2 * indent, 2 * indent, 0, 2));
  for (const auto& link : listed(analysis.links)) {
    std::string line = identifier(link.url, 300);
    // The count appears from the second occurrence on: a link found three times ends in "×3".
    if (link.occurrences >= 2) line += "   ×" + std::to_string(link.occurrences);
    body.append(line + "\n", linkLine);
    if (const auto found = details(link); !found.empty()) body.append(joined(found) + "\n", detailsLine);
  }
  // Noun and verb change together: 1 gives "1 more distinct link is not listed", 5 gives "5 more
  // distinct links are not listed". If maxLinks is unset, the limit is written as 0.
  if (analysis.linksOmitted > 0)
    body.append(noteLine(std::to_string(analysis.linksOmitted) + " more distinct link" +
                             (analysis.linksOmitted == 1 ? " is" : "s are") + " not listed in the preview (limit " +
                             std::to_string(analysis.limits.maxLinks.value_or(0)) +
                             "). Open the message in Letterwise for all of them.\n",
                         indent, 4));
  // Links past the scanned part were not seen, so this note gives no number. It is independent of
  // the one above, and both can appear.
  if (analysis.linksScanTruncated)
    body.append(
        noteLine("The body is longer than the preview scans for links; links past that point are not "
                 "listed. Open the message in Letterwise for all of them.\n",
                 indent, 4));
  return body;
}

}  // namespace letterwise
