// The Route section: the path the Received headers record, earliest hop first, with the time
// between hops, the first public address and how the first hop relates to the Date header.
// Nothing is looked up.

#include <charconv>
#include <cmath>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

// One decimal with a point, never the locale's comma.
std::string oneDecimal(double value) {
  // The longest double in fixed notation has 309 digits before the point, so 400 characters hold
  // any value with its sign and decimal; "?" is only a fallback.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

std::string rounded(double value) {
  char buffer[400];
  // std::round comes first because it takes halves away from zero: 2.5 gives "3", while to_chars
  // with no decimals would settle the tie to the even "2".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::round(value), std::chars_format::fixed, 0);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string AnalysisRenderer::duration(double seconds) {
  const double a = std::fabs(seconds);
  std::string text;
  if (a < 120)
    text = rounded(a) + " s";
  else if (a < 7200)
    text = rounded(a / 60) + " min";
  else if (a < 172800)
    text = oneDecimal(a / 3600) + " h";
  else
    text = oneDecimal(a / 86400) + " days";
  return seconds < 0 ? "\u2212" + text : text;
}

StyledText AnalysisRenderer::routeBody(const MessageAnalysis& analysis) const {
  const auto& route = analysis.route;
  StyledText body;

  if (!route.hops.empty()) {
    StyledText intro = noteLine("Earliest hop first, as recorded.\n");
    // The range ends one short of the length, leaving the line's closing newline without the
    // tooltip.
    intro.setAttribute(TextKey::toolTip,
                       std::string("Each server writes its own Received header; any written before the message reached "
                                   "the recipient’s servers can be invented by the sender."),
                       {0, intro.length() - 1});
    body.append(intro);
    if (route.hopsOmitted > 0)
      body.append(noteLine("Only the " + std::to_string(route.hops.size()) +
                           " most recent Received headers are shown in the preview; " +
                           std::to_string(route.hopsOmitted) +
                           " earlier ones are not. Open the message in Letterwise for all of them.\n"));

    const Attributes heading =
        run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label), paragraph(indent, indent, 4, 2));
    // Indented twice as deep as the heading, so the from and by lines sit under their hop.
    const Attributes detail =
        run(Font::monospaced(size - 2), colour(ColorToken::label), paragraph(2 * indent, 2 * indent, 0, 2));
    for (const auto& hop : listed(route.hops)) {
      std::string title = "Hop " + std::to_string(hop.number);
      if (hop.timestamp)
        title += " · " + dateText(*hop.timestamp);
      else if (hop.rawTimestamp)
        title += " · " + prose(*hop.rawTimestamp, 80) + " (unreadable date)";
      else
        title += " · no time recorded";
      // A delay of zero or more gets its plus sign here, while a negative one already carries the
      // minus from duration: 90 gives "+90 s", -90 gives "−90 s" and the remark on clocks.
      if (hop.delay) {
        if (*hop.delay >= 0)
          title += " · +" + duration(*hop.delay);
        else
          title += " · " + duration(*hop.delay) + " (earlier than the previous hop: the servers’ clocks disagree)";
      }
      body.append(title + "\n", heading);

      if (hop.from) {
        std::string line = "from " + prose(*hop.from, 240);
        // The address is shown only as part of the from line, so a hop with an IP but no from name
        // shows none.
        if (hop.ip && hop.ipKind) {
          line += "  — IP " + identifier(*hop.ip, 300);
          // Only a kind other than public is spelled out; an address without a remark is therefore
          // a public one.
          if (*hop.ipKind != IPAddress::Kind::publicAddress) line += " (" + std::string(toString(*hop.ipKind)) + ")";
        }
        body.append(line + "\n", detail);
      }
      if (hop.by) {
        std::string line = "by " + identifier(*hop.by, 200);
        if (hop.with) line += " with " + prose(*hop.with, 120);
        body.append(line + "\n", detail);
      }
    }

    if (route.originatingIP)
      body.append(rowLine("First public IP:", identifier(route.originatingIP->ip, 300) + " (hop " +
                                                  std::to_string(route.originatingIP->hop) +
                                                  ") — as recorded, not looked up"));
    else
      body.append(rowLine("First public IP:",
                          "none recorded (every recorded address is private or reserved, or none is recorded)"));
  } else {
    // Omitted hops count as other records too, so the broader sentence, which also denies
    // authentication information, appears only when none of these four sources holds anything.
    const bool hasOtherRecords = route.hopsOmitted > 0 || !analysis.authentication.records.empty() ||
                                 !analysis.authentication.receivedSPF.empty() ||
                                 analysis.authentication.dkimSignatures > 0;
    body.append(noteLine(hasOtherRecords ? "No Received headers in this file.\n"
                                         : "No routing or authentication information in this file.\n"));
  }

  // Outside the branch above, so the Date header is shown even when no hop was recorded.
  if (route.dateHeader) body.append(rowLine("Date header:", prose(*route.dateHeader, 120)));
  if (route.firstHopAfterDate) {
    const double x = *route.firstHopAfterDate;
    // The words after and before carry the direction, so the sign is dropped first: -300 reads
    // "first hop recorded 5 min before the Date header". Zero counts as after.
    body.append(rowLine("Date vs first hop:", "first hop recorded " + duration(std::fabs(x)) +
                                                  (x >= 0 ? " after the Date header" : " before the Date header")));
  }
  return body;
}

}  // namespace letterwise
