// The card: one glance at the sender, the recorded authentication, what the message holds and
// every flag, folded to one line or open in its box.

#include <algorithm>
#include <array>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

// Shared by the From, Recorded and Contains rows so that their values line up.
constexpr double cardTab = 64;

// The collapsed and open cards share this box and differ in padding alone: 6 when collapsed, 10
// when open.
TextBlock cardBox(double padding) {
  TextBlock box;
  box.contentWidthPercent = 100;
  box.background = Color{ColorToken::quaternaryLabel, 0.08};
  box.borderColor = Color{ColorToken::separator};
  box.border = EdgeInsets::all(1);
  box.padding = EdgeInsets::all(padding);
  return box;
}

// This paragraph carries no text block, so it lies outside the box and parts the card from what
// follows.
StyledText spacer() { return StyledText("\n", run(Font::system(8), colour(ColorToken::label), paragraph(0, 0, 0, 4))); }

// links holds just the links that were kept, so the omitted ones are added: 200 kept and 12
// omitted give 212. The collapsed line and the Contains row both use this sum and therefore agree.
std::int64_t linkCount(const MessageAnalysis& analysis) {
  return static_cast<std::int64_t>(analysis.links.size()) + analysis.linksOmitted;
}

// Leaves out ARC and copied results, so that "topmost of 3" compares the topmost record with
// others of its own kind.
std::int64_t plainRecordCount(const AuthenticationReport& report) {
  std::int64_t count = 0;
  for (const auto& record : report.records)
    if (record.isPlainAuthenticationResults()) ++count;
  return count;
}

// Puts the sender first, then a separate Sender address if there is one, then the reply addresses
// when they tell the reader something new.
std::string fromLine(const MessageAnalysis& analysis, const ParsedMessage& message) {
  std::string line = message.from ? AnalysisRenderer::address(*message.from) : "no sender recorded";
  if (message.sender) line += "  ·  sent by " + AnalysisRenderer::address(*message.sender);
  const auto& replyTo = analysis.sender.replyTo;
  const std::string fromEmail = message.from ? message.from->email : std::string();
  // A single reply address equal to the From address is not worth a mention. The comparison is
  // exact and looks at the email alone: a different display name is ignored, a difference in
  // letter case is not.
  const bool onlyFrom = replyTo.size() == 1 && replyTo.front().email == fromEmail;
  if (!replyTo.empty() && !onlyFrom) {
    line += "  ·  replies to ";
    // At most three reply addresses are written; further ones are dropped without a count.
    for (std::size_t i = 0; i < replyTo.size() && i < 3; ++i) {
      if (i > 0) line += ", ";
      line += AnalysisRenderer::address(replyTo[i]);
    }
  }
  return line;
}

std::string contentsLine(const MessageAnalysis& analysis) {
  const std::int64_t inlineCount = analysis.inlineAttachmentCount();
  // Inline images are included in attachmentCount, so they are taken out here and shown in
  // brackets. Five attachments of which two are inline read "3 attachments (+2 inline images)".
  const std::int64_t attached = analysis.attachmentCount() - inlineCount;
  std::string line = counted(attached, "attachment");
  if (inlineCount > 0) line += " (+" + counted(inlineCount, "inline image") + ")";
  line += " · " + counted(linkCount(analysis), "link");
  // Either condition means that links are missing from the list, so the reader is sent to the
  // section that explains which limit was met.
  if (analysis.linksOmitted > 0 || analysis.linksScanTruncated) line += " (preview limit reached; see Links)";
  return line;
}

}  // namespace

// The short form for the collapsed line. It settles the cases without a topmost record first, then
// reduces that record to its SPF, DKIM and DMARC words.
std::string AnalysisRenderer::authenticationSummary(const MessageAnalysis& analysis) {
  if (analysis.hasNoRoutingOrAuthentication()) return "no authentication recorded";
  const AuthRecord* topmost = analysis.authentication.topmost();
  // The signature wording is kept for messages with no recorded result of any kind. If ARC or
  // Received-SPF results exist, the next line answers instead.
  if (!topmost && analysis.authentication.records.empty() && analysis.authentication.receivedSPF.empty() &&
      analysis.authentication.dkimSignatures > 0)
    return "signed (DKIM), not verified";
  if (!topmost) return "no authentication results";
  struct Verdict {
    std::string method;
    std::string word;
  };
  std::vector<Verdict> verdicts;
  // The outer loop fixes the order whatever the header's own order is, and the break takes the
  // first result of each method: a record with dkim=fail followed by dkim=pass shows just the
  // fail. Methods without a result are skipped.
  for (std::string_view method : {"spf", "dkim", "dmarc"}) {
    for (const auto& result : topmost->results) {
      if (result.method != method) continue;
      verdicts.push_back({unicode::toUpperFull(method), unicode::toLowerFull(identifier(result.result, 20))});
      break;
    }
  }
  // Must come before the comparison below, since front() on an empty vector is undefined.
  if (verdicts.empty()) return "no SPF, DKIM or DMARC result";
  bool sameWord = true;
  // When all words agree, the word is written once at the end: "SPF, DKIM, DMARC pass". Otherwise
  // each method carries its own: "SPF pass, DKIM fail, DMARC pass".
  for (const auto& verdict : verdicts) sameWord = sameWord && verdict.word == verdicts.front().word;
  std::string text;
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    if (i > 0) text += ", ";
    text += verdicts[i].method;
    if (!sameWord) text += " " + verdicts[i].word;
  }
  if (sameWord) text += " " + verdicts.front().word;
  return text;
}

// Used by both the card and the Authentication section, so the two say the same thing. The flag
// switches noun and pronoun together.
std::string AnalysisRenderer::signedNotVerified(std::int64_t signatures) {
  const bool one = signatures == 1;
  return "This file is signed (" + (one ? std::string("a DKIM-Signature header") : std::to_string(signatures) +
                                    " DKIM-Signature headers") +
         ") but records no authentication results. Letterwise checks no signature: " +
         (one ? "it is" : "they are") + " recorded, not verified.";
}

// The long form for the open card. Without a topmost record it names the best thing that is
// recorded, trying other records first, then Received-SPF, then bare signatures.
std::string AnalysisRenderer::authenticationLine(const MessageAnalysis& analysis) {
  const auto& authentication = analysis.authentication;
  if (analysis.hasNoRoutingOrAuthentication()) return "No routing or authentication information in this file.";
  const AuthRecord* topmost = authentication.topmost();
  if (!topmost) {
    if (!authentication.records.empty())
      return "No Authentication-Results header; only ARC or copied results are recorded (see Authentication).";
    if (!authentication.receivedSPF.empty())
      return "No Authentication-Results header; a Received-SPF header is recorded (see Authentication).";
    if (authentication.dkimSignatures > 0) return signedNotVerified(authentication.dkimSignatures);
    return "No authentication results are recorded in this file.";
  }

  const std::string reporter = topmost->authservID ? "reported by " + identifier(*topmost->authservID, 120)
                                                   : "reported without naming the reporting server";
  // The position is added from two plain records up; a lone one needs no "topmost of".
  const std::int64_t plainCount = plainRecordCount(authentication);
  const std::string position = plainCount >= 2 ? " (topmost of " + std::to_string(plainCount) + ")" : "";

  std::string pieces;
  // Unlike authenticationSummary this has no break, so every result of a method is listed, which
  // matters for a message with several DKIM signatures. It also takes in arc and compauth.
  for (std::string_view method : {"spf", "dkim", "dmarc", "arc", "compauth"}) {
    for (const auto& result : topmost->results) {
      if (result.method != method) continue;
      if (!pieces.empty()) pieces += " · ";
      pieces += identifier(result.method, 40) + "=" + identifier(result.result, 40);
      if (method != "dkim") continue;
      // Names the signing domain from header.d, or from header.i when header.d is absent. A value
      // of "none" in any letter case is not shown as a domain.
      auto domain = result.property("header.d");
      if (!domain) domain = result.property("header.i");
      if (domain && unicode::toLowerFull(*domain) != "none") pieces += " (" + identifier(*domain, 80) + ")";
    }
  }
  if (pieces.empty()) pieces = "no SPF, DKIM or DMARC result";

  std::string line = "Authentication, as recorded — " + reporter + position + ": " + pieces;
  // The sentence names the server, so it also needs an authservID.
  if (authentication.topmostAppearsInRoute == false && topmost->authservID)
    line += ". " + identifier(*topmost->authservID, 120) +
            " does not appear as a receiving server in this message’s Received headers.";
  return line;
}

// Flags are kept apart from the rest so that card can give them their own colour and weight.
AnalysisRenderer::SummaryLine AnalysisRenderer::summaryLine(const MessageAnalysis& analysis) {
  SummaryLine line;
  line.flags = analysis.flags.empty() ? "No flags" : counted(static_cast<std::int64_t>(analysis.flags.size()), "flag");
  line.rest = authenticationSummary(analysis) + " · " + counted(linkCount(analysis), "link");
  return line;
}

// The collapsed state returns early with one line. Expanded and fixed share the rest and differ in
// the heading: its title, and whether it can be clicked.
StyledText AnalysisRenderer::card(const MessageAnalysis& analysis, const ParsedMessage& message,
                                  InspectorCard state) const {
  const Color secondary = colour(ColorToken::secondaryLabel);
  StyledText text;

  if (state == InspectorCard::collapsed) {
    const TextBlock box = cardBox(6);
    const ParagraphStyle para = paragraph(0, 0, 0, 0, std::nullopt, {box});
    const SummaryLine summary = summaryLine(analysis);
    StyledText line("▸ Message inspector   ", run(Font::system(size - 1, FontWeight::semibold), secondary, para));
    if (analysis.flags.empty())
      line.append(summary.flags, run(Font::system(size - 1), secondary, para));
    else
      line.append("⚑ " + summary.flags,
                  run(Font::system(size - 1, FontWeight::semibold), Warning::color(WarningStyle::suspicious), para));
    line.append(" · " + summary.rest + "\n", run(Font::system(size - 1), secondary, para));
    // Added after the last append so that the toggle, cursor and tooltip cover the whole line,
    // flags included.
    line.addAttributes({{InspectorKey::cardToggle, true},
                        {TextKey::cursor, Cursor::pointingHand},
                        {TextKey::toolTip, std::string(howTo)}});
    text.append(line);
    text.append(spacer());
    return text;
  }

  const TextBlock box = cardBox(10);
  // Each row below is given this same block, so that all paragraphs of the open card lie in one
  // box.
  const std::vector<TextBlock> blocks{box};
  const bool expanded = state == InspectorCard::expanded;
  StyledText heading(
      std::string(expanded ? "▾ Message inspector" : "MESSAGE INSPECTOR") +
          " — what this file records. Nothing is looked up or verified online.\n",
      run(Font::system(size - 1, FontWeight::semibold), secondary, paragraph(0, 0, 0, 2, std::nullopt, blocks)));
  // The fixed card gets no toggle and no pointing hand, because nothing folds where it is used.
  if (expanded) heading.addAttributes({{InspectorKey::cardToggle, true}, {TextKey::cursor, Cursor::pointingHand}});
  text.append(heading);

  text.append(rowLine("From:", fromLine(analysis, message), 0, cardTab, {}, blocks));
  text.append(rowLine("Recorded:", authenticationLine(analysis), 0, cardTab, {}, blocks));
  text.append(rowLine("Contains:", contentsLine(analysis), 0, cardTab, {}, blocks));
  // A flag names its attachment or link: past the cap they are counted, as the lists are.
  const std::size_t shown = std::min(analysis.flags.size(), ListCaps::warnings);
  for (std::size_t i = 0; i < shown; ++i) text.append(warning(analysis.flags[i], 0, box));
  if (shown < analysis.flags.size())
    text.append(noteLine(ListCaps::moreNotListed(analysis.flags.size() - shown, "warning") + ".\n", 0, 4, blocks));
  // With no flags neither the loop nor the remainder note adds anything, so this note fills the
  // place and keeps an empty list from reading as approval.
  if (analysis.flags.empty())
    text.append(
        noteLine("No flags. Flags point out specific things seen in this file; having none is not a verdict on "
                 "the message.\n",
                 0, 4, blocks));
  text.append(spacer());
  return text;
}

}  // namespace letterwise
