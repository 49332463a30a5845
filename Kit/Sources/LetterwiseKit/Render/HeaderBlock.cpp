// The short block above every rendered body: the subject in large type, labelled rows for the
// parties, the date and the attachment names, then a rule.

#include <algorithm>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Platform/DateFormatter.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {
namespace {

// As the printed list of attachments writes them.
constexpr std::int64_t maxNameLength = 200;

// The separator goes in only once out holds text, so empty items at the front leave no stray
// comma: "", "a" gives "a", while "a", "" gives "a, ".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

std::string displayed(const std::vector<MailAddress>& addresses) {
  std::vector<std::string> items;
  items.reserve(addresses.size());
  for (const auto& address : addresses) items.push_back(MessageRenderer::display(address));
  return joined(items);
}

}  // namespace

std::string MessageRenderer::dateString(Date date) const {
  return formatFullDateLongTime(date, options.locale, options.timeZone);
}

// Rows come in display order and one without a value is skipped, except Date, which shows a dash
// when the message has none.
std::vector<MessageRenderer::HeaderRow> MessageRenderer::headerRows(const ParsedMessage& message) const {
  std::vector<HeaderRow> rows;
  if (message.from) rows.push_back({"From", display(*message.from)});
  if (message.sender) rows.push_back({"Sent by", display(*message.sender)});
  if (!message.to.empty()) rows.push_back({"To", displayed(message.to)});
  if (!message.cc.empty()) rows.push_back({"Cc", displayed(message.cc)});
  rows.push_back({"Date", message.date ? dateString(*message.date) : "\u2014"});
  if (const auto& all = message.attachmentNames; !all.empty()) {
    const std::size_t listed = std::min(all.size(), ListCaps::attachments);
    // total also counts the names the message reports as left out of its own list. With 300 names
    // held and 5 left out, listed is 250 and total 305, so the value ends in "; 55 more
    // attachments are not listed".
    const std::size_t total = all.size() + static_cast<std::size_t>(message.attachmentNamesLeftOut.value_or(0));
    std::vector<std::string> names;
    names.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) names.push_back(VisibleText::name(all[i], maxNameLength));
    std::string value = joined(names) + " (not shown in preview)";
    if (listed < total) value += "; " + ListCaps::moreNotListed(total - listed, "attachment");
    rows.push_back({"Attached", std::move(value)});
  }
  return rows;
}

StyledText MessageRenderer::headerBlock(const ParsedMessage& message) const {
  const double size = options.bodyFontSize;
  StyledText out;

  // Emptiness is tested after singleLine, so a subject of nothing but spaces or line breaks also
  // becomes "(no subject)".
  std::string subject = singleLine(message.subject);
  if (subject.empty()) subject = "(no subject)";
  ParagraphStyle subjectStyle;
  subjectStyle.spacingAfter = 8;
  out.append(subject + "\n", {{TextKey::font, Font::system(size + 5, FontWeight::semibold)},
                              {TextKey::foregroundColor, Color{ColorToken::label}},
                              {TextKey::paragraphStyle, subjectStyle}});

  // A value that wraps continues under the value column.
  ParagraphStyle rowStyle;
  // The tab after the label stops at 64 and wrapped lines start at 64; the two must stay equal for
  // the column to line up.
  rowStyle.tabStop = 64;
  rowStyle.headIndent = 64;
  rowStyle.spacingAfter = 2;
  for (const auto& row : headerRows(message)) {
    // Label and value are two appends to one paragraph, so both carry the same rowStyle, and only
    // the value ends the line.
    out.append(row.label + ":\t", {{TextKey::font, Font::system(size - 1)},
                                   {TextKey::foregroundColor, Color{ColorToken::secondaryLabel}},
                                   {TextKey::paragraphStyle, rowStyle}});
    out.append(row.value + "\n", {{TextKey::font, Font::system(size - 1)},
                                  {TextKey::foregroundColor, Color{ColorToken::label}},
                                  {TextKey::paragraphStyle, rowStyle}});
  }

  // rule() adds the clipping to its own copy of this style, so only the spacing is set here.
  ParagraphStyle ruleStyle;
  ruleStyle.spacingBefore = 6;
  ruleStyle.spacingAfter = 10;
  out.append(rule(ruleStyle, size));
  return out;
}

}  // namespace letterwise
