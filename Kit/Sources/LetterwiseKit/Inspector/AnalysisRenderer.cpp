/*
 * Builds the pieces of styled text that section bodies are put together from: titles, counts,
 * warning boxes, badges, label rows and notes, plus formatted addresses, dates and sizes. The
 * methods are static or const and return new values, sharing only the font size, locale and time
 * zone set at construction. The warning and address builders pass their text through prose or
 * identifier themselves; badge, noteLine and rowLine append what they are given, so that treatment
 * is up to the caller.
 */
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"

#include <memory>

#include "LetterwiseKit/Inspector/InspectorRuns.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"

namespace letterwise {

using namespace InspectorRuns;

std::string_view title(InspectorSection section) {
  switch (section) {
    case InspectorSection::sender:
      return "Sender";
    case InspectorSection::authentication:
      return "Authentication";
    case InspectorSection::route:
      return "Route";
    case InspectorSection::attachments:
      return "Attachments";
    case InspectorSection::links:
      return "Links";
    case InspectorSection::headers:
      return "All headers";
  }
  // Every enumerator returns above, so only a value outside the enum gets here.
  return {};
}

AnalysisRenderer::AnalysisRenderer(double size, std::string locale, TimeZone timeZone)
    : size(size), locale(std::move(locale)), timeZone(std::move(timeZone)) {}

// Authentication and route give nothing when their lists are empty, while attachments, links and
// headers still show " (0)". Omitted entries are counted too: 3 hops kept and 2 omitted give " (5
// hops)".
std::string AnalysisRenderer::summary(InspectorSection section, const MessageAnalysis& analysis) {
  auto inParentheses = [](std::int64_t count, std::string_view after = "") {
    return " (" + std::to_string(count) + std::string(after) + ")";
  };
  switch (section) {
    case InspectorSection::sender:
      return {};
    case InspectorSection::authentication:
      if (analysis.authentication.records.empty()) return {};
      return inParentheses(static_cast<std::int64_t>(analysis.authentication.records.size()));
    case InspectorSection::route:
      if (analysis.route.hops.empty()) return {};
      return inParentheses(static_cast<std::int64_t>(analysis.route.hops.size()) + analysis.route.hopsOmitted, " hops");
    case InspectorSection::attachments:
      return inParentheses(analysis.attachmentCount());
    case InspectorSection::links:
      return inParentheses(static_cast<std::int64_t>(analysis.links.size()) + analysis.linksOmitted);
    case InspectorSection::headers:
      return inParentheses(analysis.headersTotal);
  }
  return {};
}

// The left indent goes into the box's margin, not the paragraph, so the tint starts at the indent
// too. Inside the box the icon sits at 0, and both the tab stop and wrapped lines are at 20, which
// keeps the sentence in one column.
StyledText AnalysisRenderer::warning(const Flag& flag, double left, const std::optional<TextBlock>& outer) const {
  const WarningStyle style = Warning::style(flag.kind);
  TextBlock box;
  box.contentWidthPercent = 100;
  box.background = Warning::tint(style);
  box.padding = {3, 6, 3, 6};
  box.margin = {3, left, 0, 0};
  std::vector<TextBlock> blocks;
  // Blocks are listed from the outside in, so the outer one has to come first.
  if (outer) blocks.push_back(*outer);
  blocks.push_back(box);
  const ParagraphStyle para = paragraph(0, 20, 0, 0, 20, std::move(blocks));

  StyledText text;
  text.append(std::string(Warning::icon(style)) + "\t",
              run(Font::system(size - 1, FontWeight::bold), Warning::color(style), para));
  text.append(prose(flag.sentence, 600) + "\n", run(Font::system(size - 1), colour(ColorToken::label), para));
  return text;
}

StyledText AnalysisRenderer::badge(std::string_view text, WarningStyle style, const ParagraphStyle& para) const {
  StyledText badge;
  // The gap before the badge is a run of its own, without the tint. The spaces inside the next run
  // are tinted and pad the word.
  badge.append("  ", run(Font::system(size - 1), colour(ColorToken::label), para));
  Attributes word = run(Font::system(size - 2, FontWeight::semibold), Warning::color(style), para);
  word.set(TextKey::backgroundColor, Warning::tint(style));
  badge.append(" " + std::string(Warning::icon(style)) + " " + std::string(text) + " ", word);
  return badge;
}

// Emptiness is tested after prose and identifier have run, so a name they reduce to nothing counts
// as absent. With no name the email is returned bare, even if it is empty too.
std::string AnalysisRenderer::address(const MailAddress& address) {
  const std::string name = prose(address.name.value_or(""), 120);
  const std::string email = identifier(address.email, 200);
  if (name.empty()) return email;
  if (email.empty()) return "“" + name + "”";
  return "“" + name + "” <" + email + ">";
}

std::string AnalysisRenderer::dateText(Date date) const {
  return ICUModule::get().formatDatePattern(date.milliseconds(), "yyyy-MM-dd HH:mm:ss zzz", locale,
                                            timeZone.identifier());
}

// Up to 999 the exact count stands alone; from 1000 on the shorter file size leads and the exact
// count follows in parentheses.
std::string AnalysisRenderer::bytes(std::int64_t count) const {
  const std::string exact = locale::groupedInteger(count, locale) + " bytes";
  if (count <= 999) return exact;
  return formatFileSize(count) + " (" + exact + ")";
}

// Adds no line break: the caller ends the text with "\n" itself, unlike in rowLine.
StyledText AnalysisRenderer::noteLine(std::string_view text, double left, double before,
                                      const std::vector<TextBlock>& blocks) const {
  const ParagraphStyle para = paragraph(left, left, before, 2, std::nullopt, blocks);
  return StyledText(text, run(Font::system(size - 1).withItalic(), colour(ColorToken::secondaryLabel), para));
}

StyledText AnalysisRenderer::rowLine(std::string_view label, std::string_view value, double left, double tab,
                                     const Attributes& valueAttributes, const std::vector<TextBlock>& blocks) const {
  // The tab stop and the indent of wrapped lines are the same, so a long value stays in its
  // column: with the defaults, 16 + 110 = 126.
  const ParagraphStyle para = paragraph(left, left + tab, 0, 2, left + tab, blocks);
  StyledText row(std::string(label) + "\t", run(Font::system(size - 1), colour(ColorToken::secondaryLabel), para));
  Attributes valueRun = run(Font::system(size - 1), colour(ColorToken::label), para);
  // Merged last so that the caller's attributes win; passing just a colour keeps the font set
  // above.
  valueRun.merge(valueAttributes);
  row.append(std::string(value) + "\n", valueRun);
  return row;
}

}  // namespace letterwise
