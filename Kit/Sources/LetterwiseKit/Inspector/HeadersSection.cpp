// The All headers section: the Message-ID and sending client, the outline of the message's
// parts, then every header kept, in file order, and a note on those left out; last, what the
// reader said about the file, so that a part it cut or repaired is named, not only counted.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

// The tab of header rows, past twice the indent: header names are wider than the row labels.
constexpr double headerNameTab = 170;
// The outline's step per level of depth.
constexpr double outlineStep = 14;

// Picks the explanation for an empty header list by file format; a format that is neither a
// compound file nor TNEF gets the plain sentence. The views returned point at string literals, so
// they stay valid after the call.
std::string_view noHeadersNote(MailFormat format) {
  if (isCompoundFile(format))
    return "No Internet headers in this file. Outlook keeps them only for messages that arrived over the Internet.\n";
  if (format == MailFormat::tnef)
    return "No Internet headers in this file. A winmail.dat holds what Outlook wrapped, not the email it arrived "
           "in.\n";
  return "No headers in this file.\n";
}

}  // namespace

StyledText AnalysisRenderer::headersBody(const MessageAnalysis& analysis) const {
  StyledText body;
  body.append(rowLine("Message-ID:", analysis.messageID ? identifier(*analysis.messageID, 300) : "none recorded"));
  body.append(rowLine("Sending client:", analysis.client ? prose(*analysis.client, 200) : "not recorded"));

  if (!analysis.structure.empty()) {
    body.append("Structure\n", run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label),
                                   paragraph(indent, indent, 4, 2)));
    // The min keeps first() from asking for more lines than the structure has. A structure within
    // the cap is listed whole and gets no remainder note.
    const auto outline = listed(analysis.structure).first(std::min(analysis.structure.size(), ListCaps::outlineLines));
    for (const auto& line : outline) {
      // Depth 0 starts at twice the indent and depth 3 starts 42 further right. The same value
      // serves as first-line and head indent, so a wrapped line stays at its own level.
      const double left = 2 * indent + outlineStep * static_cast<double>(line.depth);
      body.append(prose(line.text, 300) + "\n",
                  run(Font::monospaced(size - 2), colour(ColorToken::label), paragraph(left, left, 0, 2)));
    }
    // Counts the lines that the analysis holds but the cap cut off. The note after it covers parts
    // the analysis itself left out, which have no count here; both notes can appear together.
    if (outline.size() < analysis.structure.size())
      body.append(noteLine(ListCaps::moreNotListed(analysis.structure.size() - outline.size(), "part") + ".\n"));
    if (analysis.structureTruncated)
      body.append(noteLine("More parts than the preview lists; open the message in Letterwise for all of them.\n"));
  }

  body.append("Headers, in file order\n", run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label),
                                              paragraph(indent, indent, 6, 2)));
  const double left = 2 * indent;
  // Returning here also skips the note on left-out headers at the end, which needs some headers to
  // have been kept.
  if (analysis.headers.empty()) {
    body.append(noteLine(noHeadersNote(analysis.format), left));
    return body;
  }
  // A hanging indent: the name starts at left, while the tab stop and the wrapped lines both sit
  // headerNameTab further right, so a long value wraps under itself and not under the name. Name
  // and value share this style because they form one paragraph.
  const ParagraphStyle rowParagraph = paragraph(left, left + headerNameTab, 0, 2, left + headerNameTab);
  const Attributes name = run(Font::system(size - 1), colour(ColorToken::secondaryLabel), rowParagraph);
  const Attributes value = run(Font::monospaced(size - 2), colour(ColorToken::label), rowParagraph);
  const auto valueLimit = analysis.limits.maxHeaderValueCharacters;
  for (const auto& header : listed(analysis.headers)) {
    body.append(identifier(header.key, 60) + ":\t", name);
    body.append(VisibleText::make(header.value, VisibleText::Strictness::prose, valueLimit) + "\n", value);
  }

  // The cast keeps the comparison and subtraction signed. With 120 headers in total and 100 kept,
  // the note says that 20 more are not shown and gives 100 as the limit.
  const auto kept = static_cast<std::int64_t>(analysis.headers.size());
  if (kept < analysis.headersTotal)
    body.append(noteLine(std::to_string(analysis.headersTotal - kept) +
                             " more headers are not shown or inspected in the preview (limit " + std::to_string(kept) +
                             "). Open the message in Letterwise for all of them.\n",
                         left));
  return body;
}

// Turns the id that opens a warning into words. "msg-0-att1-msg-att0: text" leaves "2" in chain
// and "1" in attachment, and becomes "The message attached as attachment 2, its attachment 1:
// text". A warning whose id does not parse to its end is returned unchanged, so no text is lost.
std::string AnalysisRenderer::warningSentence(std::string_view warning) {
  constexpr std::string_view root = "msg-0";
  if (!warning.starts_with(root)) return std::string(warning);
  std::string_view rest = warning.substr(root.size());
  std::vector<std::string> chain;  // the attachments that hold each nested message, outermost first
  std::optional<std::string> attachment;
  // Each step takes "-att<number>" and an optional "-msg" off the id.
  while (rest.starts_with("-att")) {
    rest.remove_prefix(4);
    // Nine digits at most keep stoll within range. A tenth digit stays in rest, fails the ": "
    // test after the loop, and the warning comes back as it was.
    std::size_t digits = 0;
    while (digits < rest.size() && digits < 9 && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return std::string(warning);
    // Ids count attachments from 0, the sentence counts from 1.
    const std::string number = std::to_string(std::stoll(std::string(rest.substr(0, digits))) + 1);
    rest.remove_prefix(digits);
    // With "-msg" the attachment is itself a message, so its number joins the chain and the loop
    // looks inside it. Without it the attachment is the end of the path.
    if (rest.starts_with("-msg")) {
      rest.remove_prefix(4);
      chain.push_back(number);
    } else {
      attachment = number;
      break;
    }
  }
  // Shows that the whole id was consumed. "msg-01: text" passes the root test but leaves "1: text"
  // here, so it is returned untouched.
  if (!rest.starts_with(": ")) return std::string(warning);
  std::string place;
  if (chain.empty()) {
    // "msg-0: text" gives "The message: text", and "msg-0-att2: text" gives "Attachment 3: text".
    place = attachment ? "Attachment " + *attachment : "The message";
  } else if (chain.size() == 1) {
    place = "The message attached as attachment " + chain.front();
  } else {
    // A chain of "2" and "1" reads "The message nested 2 deep (attachment 2 › 1)", outermost
    // first.
    place = "The message nested " + std::to_string(chain.size()) + " deep (attachment ";
    for (std::size_t i = 0; i < chain.size(); ++i) place += (i > 0 ? " \u203A " : "") + chain[i];
    place += ")";
  }
  // With an empty chain the attachment is already named in place, so adding it here would name it
  // twice.
  if (attachment && !chain.empty()) place += ", its attachment " + *attachment;
  // rest still begins with ": ", which joins the place to the original text.
  return place + std::string(rest);
}

// Returns empty text, without a heading, when there are no warnings, so body can append the result
// to the headers unconditionally.
StyledText AnalysisRenderer::parseWarningsBody(const ParsedMessage& message) const {
  StyledText body;
  if (message.warnings.empty()) return body;
  body.append("Parse warnings\n", run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label),
                                      paragraph(indent, indent, 6, 2)));
  const double left = 2 * indent;
  const Attributes line = run(Font::system(size - 1), colour(ColorToken::label), paragraph(left, left, 0, 2));
  for (const auto& warning : listed(message.warnings))
    body.append(prose(warningSentence(warning), 500) + "\n", line);
  return body;
}

}  // namespace letterwise
