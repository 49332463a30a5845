// The Attachments section: each attachment's name with badges for what runs code, what its
// bytes really are, its digest, macro evidence and archive listing, then the warnings about
// it. Every fact comes from the analysis; nothing is opened here.

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/FlagRules.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {

using namespace InspectorRuns;

namespace {

using Kind = Flag::Kind;
using Family = DetectedType::Family;

// The most archive members named in one listing; a longer list ends in a note instead.
constexpr std::size_t membersListed = 20;

// The flags of the analysis, looked up by kind and sentence. A set, so that a message with
// thousands of attachments is not compared flag by flag against every other.
class RaisedFlags {
 public:
  // The set holds views of the sentences, not copies, so the flags passed in must outlive this
  // object and stay unchanged.
  explicit RaisedFlags(const std::vector<Flag>& flags) {
    for (const auto& flag : flags) flags_.emplace(flag.kind, flag.sentence);
  }
  bool contains(const Flag& flag) const { return flags_.contains({flag.kind, flag.sentence}); }

 private:
  std::set<std::pair<Kind, std::string_view>> flags_;
};

struct Badge {
  Kind kind;
  std::string_view text;
};

// Kinds missing here, such as attachmentTypeMismatch, get a warning box below the rows but no
// badge in the heading.
constexpr Badge badges[] = {
    {Kind::attachmentExecutable, "Program"},
    {Kind::attachmentDiskImage, "Disk image"},
    {Kind::attachmentMacros, "Macros"},
    {Kind::archiveContainsExecutable, "Holds a program"},
};

// The flags of one attachment that the analysis raised too, in the order the rules give them.
std::vector<Flag> shownFlags(const AttachmentReport& report, const RaisedFlags& raised) {
  // The rules are run again on this one report to learn which flags are its own, then whatever the
  // analysis did not raise is dropped. Matching is by kind and exact sentence, so both sides must
  // word a flag identically.
  std::vector<Flag> shown = MessageAnalyzer::attachmentFlags(report);
  std::erase_if(shown, [&](const Flag& flag) { return !raised.contains(flag); });
  return shown;
}

bool has(const std::vector<Flag>& flags, Kind kind) {
  for (const auto& flag : flags)
    if (flag.kind == kind) return true;
  return false;
}

// The look of the first shown flag of the kind; the label colour when there is none.
Color look(const std::vector<Flag>& shown, Kind kind) {
  // The style depends on the kind alone, so it does not matter which flag of that kind matched.
  return has(shown, kind) ? Warning::color(Warning::style(kind)) : colour(ColorToken::label);
}

// Tells the mismatch flags apart by their wording: if the rules stop writing "declared as", the
// Declared type row silently loses its colour.
bool mismatchNamesDeclaredType(const std::vector<Flag>& shown) {
  for (const auto& flag : shown)
    if (flag.kind == Kind::attachmentTypeMismatch && flag.sentence.find("declared as") != std::string::npos)
      return true;
  return false;
}

// The order of the tests decides. A program, script or shortcut takes the look of the executable
// flag, or the plain label colour when that flag is not shown, even if a type mismatch is. Other
// families show a mismatch first, then a disk image flag.
Color contentColour(const AttachmentReport& report, const std::vector<Flag>& shown) {
  const Family family = report.detected.family;
  if (family == Family::executable || family == Family::script || family == Family::shortcut)
    return look(shown, Kind::attachmentExecutable);
  if (has(shown, Kind::attachmentTypeMismatch)) return Warning::color(WarningStyle::suspicious);
  return look(shown, Kind::attachmentDiskImage);
}

std::string archiveListing(const AttachmentReport& report) {
  const auto& members = report.archiveMembers;
  std::string listing;
  for (std::size_t i = 0; i < members.size() && i < membersListed; ++i) {
    if (i > 0) listing += ", ";
    listing += VisibleText::name(members[i], 160);
  }
  // The note appears when this listing cuts names off or when the report's own list was already
  // cut: 21 members bring it, and so do 5 with archiveMembersTruncated set, but a complete list of
  // exactly 20 does not.
  if (members.size() > membersListed || report.archiveMembersTruncated) listing += " … (more not listed)";
  if (report.archiveHasEncryptedMembers) listing += " — some members are password-protected";
  return listing;
}

Attributes coloured(Color color) { return {{TextKey::foregroundColor, color}}; }

}  // namespace

// Lays out each attachment as a numbered heading with badges, rows of facts, then its warning
// boxes. The flags left by shownFlags drive badges, row colours and boxes alike, so these agree
// with one another and with the analysis.
StyledText AnalysisRenderer::attachmentsBody(const MessageAnalysis& analysis) const {
  if (analysis.attachments.empty()) return noteLine("No attachments.\n");

  const RaisedFlags raised(analysis.flags);
  const ParagraphStyle headingParagraph = paragraph(indent, indent, 8, 2);
  // Rows and warning boxes sit at 32, one indent deeper than the headings at 16.
  const double left = 2 * indent;
  StyledText body;
  // The smallest of three limits: the attachments there are, the general list cap and the
  // renderer's own mostListed.
  const std::size_t described = std::min({analysis.attachments.size(), ListCaps::attachments, mostListed});
  for (std::size_t i = 0; i < described; ++i) {
    const AttachmentReport& report = analysis.attachments[i];
    const std::vector<Flag> shown = shownFlags(report, raised);

    std::string heading = std::to_string(i + 1) + ". “" + VisibleText::name(report.filename, 200) + "”";
    if (report.inline_) heading += " (inline)";
    body.append(heading,
                run(Font::system(size - 1, FontWeight::semibold), colour(ColorToken::label), headingParagraph));
    // The flags are the outer loop, so badges follow the order of the rules and not that of the
    // table.
    for (const auto& flag : shown)
      for (const auto& badgeOf : badges)
        if (badgeOf.kind == flag.kind) body.append(badge(badgeOf.text, Warning::style(flag.kind), headingParagraph));
    // The heading's line break comes only now, because the badges belong on the same line; it
    // carries the heading's paragraph style as they do.
    body.append("\n", run(Font::system(size - 1), colour(ColorToken::label), headingParagraph));

    body.append(rowLine("Size:", bytes(report.size), left));
    // A mismatch whose sentence does not mention the declared type leaves this row plain and can
    // colour only the Content row.
    const Color declaredColour =
        mismatchNamesDeclaredType(shown) ? Warning::color(WarningStyle::suspicious) : colour(ColorToken::label);
    body.append(rowLine("Declared type:", report.declaredType.empty() ? "none" : identifier(report.declaredType, 120),
                        left, rowTab, coloured(declaredColour)));
    body.append(rowLine(
        "Content:",
        report.detected.label + (report.detected.isSignature ? " (from its bytes)" : " (no file signature; a guess)"),
        left, rowTab, coloured(contentColour(report, shown))));
    // Without a digest the row stays and gives the reason from hashNote, or "not hashed" when
    // there is none.
    if (report.sha256)
      body.append(rowLine("SHA-256:", *report.sha256, left, rowTab, {{TextKey::font, Font::monospaced(size - 2)}}));
    else
      body.append(rowLine("SHA-256:", report.hashNote.value_or("not hashed"), left));
    if (report.macroEvidence)
      body.append(rowLine("Macros:", prose(*report.macroEvidence, 200), left, rowTab,
                          coloured(look(shown, Kind::attachmentMacros))));
    if (!report.archiveMembers.empty())
      body.append(rowLine("Archive holds:", archiveListing(report), left, rowTab,
                          coloured(look(shown, Kind::archiveContainsExecutable))));
    for (const auto& flag : shown) body.append(warning(flag, left, std::nullopt));
  }
  const auto total = static_cast<std::size_t>(analysis.attachmentCount());
  // The comparison also guards the unsigned subtraction, which would wrap if the total were
  // smaller. With 130 attachments and 100 described, the note is given 30.
  if (described < total)
    body.append(noteLine(ListCaps::moreNotListed(total - described, "attachment") + ".\n", indent, 8));
  return body;
}

}  // namespace letterwise
