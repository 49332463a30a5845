/*
 * Turns one mailbox row into the record that is painted and spoken, without touching a widget. The
 * path runs through make: it takes the four texts, builds the spoken sentence from them, then
 * moves them into coloured lines with search highlights and sets the three icons. Dates carries
 * the year, zone and formatters that the texts need, so one object can serve many rows. Metrics
 * stands apart and derives the heights from fonts alone.
 */
#include "LetterwiseKit/MailboxUI/MessageRowView.hpp"

#include <QFont>
#include <QFontMetricsF>
#include <chrono>
#include <cmath>

#include "LetterwiseKit/Platform/DateFormatter.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

namespace {

using Row = MailboxModel::Row;

QFont scaled(TextStyle style, FontWeight weight, double scale) {
  return qtFont(Font::system(pointSize(style) * scale, weight));
}

std::string fileName(const Row& row) { return row.location.url.filename().string(); }

// A name that is present but empty counts as missing, so the email is used instead. Emptiness is
// tested again after singleLine, so an empty email also ends as the placeholder.
std::string senderText(const MessageSummary& summary) {
  if (!summary.from) return "(unknown sender)";
  const MailAddress& from = *summary.from;
  std::string text = from.name && !from.name->empty() ? *from.name : from.email;
  text = MessageRenderer::singleLine(text);
  return text.empty() ? "(unknown sender)" : text;
}

// The failure's wording as it sits inside a spoken sentence.
std::string lowerFirst(std::string_view text) {
  std::string lowered(text);
  // Only an ASCII capital is changed, so a first character of several UTF-8 bytes stays whole.
  // "Too large to read" becomes "too large to read".
  if (!lowered.empty() && lowered[0] >= 'A' && lowered[0] <= 'Z') lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
  return lowered;
}

}  // namespace

int lineHeight(const QFont& font) {
  QFontMetricsF metrics(font);
  // An ascent of 14.2, a descent of 3.6 and no leading add up to 17.8 and give 18.
  return static_cast<int>(std::ceil(metrics.ascent() + metrics.descent() + metrics.leading()));
}

// Metrics -----------------------------------------------------------------------------------

QFont MessageRowView::Metrics::senderFont() const { return scaled(TextStyle::body, FontWeight::semibold, scale); }
QFont MessageRowView::Metrics::subjectFont() const { return scaled(TextStyle::body, FontWeight::regular, scale); }
QFont MessageRowView::Metrics::calloutFont() const { return scaled(TextStyle::callout, FontWeight::regular, scale); }
int MessageRowView::Metrics::senderHeight() const { return lineHeight(senderFont()); }
int MessageRowView::Metrics::subjectHeight() const { return lineHeight(subjectFont()); }
// The line is rounded up before it is doubled: a height of 15.2 gives 2 × 16 = 32, not 31.
int MessageRowView::Metrics::previewHeight() const { return 2 * lineHeight(calloutFont()); }

int MessageRowView::Metrics::rowHeight() const {
  // With the default gap and padding, a sender and subject of 18 each and a preview of 32 give 4 +
  // 32 + 20 + 18 + 18 = 92.
  const double sum = 2 * lineGap + previewHeight() + 2 * verticalPadding + senderHeight() + subjectHeight();
  return static_cast<int>(std::ceil(sum));
}

double MessageRowView::Metrics::iconPointSize() const { return pointSize(TextStyle::callout) * scale; }
// A callout size of 12 at scale 1.1 is 13.2, times 1.25 is 16.5, so the slot is 17 wide.
int MessageRowView::Metrics::iconSlotWidth() const { return static_cast<int>(std::ceil(iconPointSize() * 1.25)); }

// Dates -------------------------------------------------------------------------------------

MessageRowView::Dates::Dates(Date now, std::string locale, TimeZone zone)
    : year_(gregorianYear(now, zone)),
      zone_(zone),
      thisYear_(std::make_unique<TemplateDateFormatter>("MMMd", locale, zone)),
      otherYear_(std::make_unique<TemplateDateFormatter>("yMMMd", locale, zone)) {}

// The year is fixed when the object is made, so "this year" keeps meaning that moment's year until
// a new object replaces it.
MessageRowView::Dates MessageRowView::Dates::current() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return Dates(Date::fromUnixSeconds(std::chrono::duration<double>(now).count()), locale::current(),
               TimeZone::current());
}

// The destructor and moves are defined here because the header only forward-declares
// TemplateDateFormatter, and unique_ptr needs the complete type to delete it.
MessageRowView::Dates::~Dates() = default;
MessageRowView::Dates::Dates(Dates&&) noexcept = default;
MessageRowView::Dates& MessageRowView::Dates::operator=(Dates&&) noexcept = default;

std::string MessageRowView::Dates::format(const std::optional<Date>& date) const {
  if (!date) return "—";
  // Both years are taken in the same zone. An instant at 23:30 UTC on 31 December already belongs
  // to the next year in a zone one hour ahead.
  return gregorianYear(*date, zone_) == year_ ? thisYear_->format(*date) : otherYear_->format(*date);
}

// Texts -------------------------------------------------------------------------------------

std::string_view MessageRowView::symbol(Icon icon) {
  switch (icon) {
    case Icon::attachment:
      return "paperclip";
    case Icon::flag:
      return "exclamationmark.triangle.fill";
    case Icon::error:
      return "xmark.octagon.fill";
  }
  return "";
}

std::string_view MessageRowView::iconDescription(Icon icon) {
  switch (icon) {
    case Icon::attachment:
      return "Has attachments";
    case Icon::flag:
      return "The inspector points something out";
    case Icon::error:
      return "Could not be read";
  }
  return "";
}

std::string_view MessageRowView::failureWording(MessageProblem::Kind kind) {
  using K = MessageProblem::Kind;
  switch (kind) {
    case K::fileGone:
      return "No longer in the folder";
    case K::tooLargeInFolder:
    case K::tooLargeToList:
    case K::tooLargeToPreview:
      return "Too large to open from the list";
    case K::tooLargeToRead:
      return "Too large to read";
    case K::stopped:
      return onLinux("Stopped to keep your Mac safe");
    case K::cannotOpen:
    case K::damaged:
    case K::internalError:
      return "Can’t be opened";
  }
  return "Can’t be opened";
}

MessageRowView::Texts MessageRowView::text(const Row& row, const Dates& dates) {
  // Without a summary the row is still being listed, so the file name stands in for the sender.
  if (!row.summary) return {fileName(row), "Listing…", "", ""};
  const MessageSummary& summary = *row.summary;
  // The failure's wording takes the subject's place only when no subject was read. A failed
  // summary that has one falls through and shows its own sender, subject and date.
  if (summary.failure && summary.subject.empty())
    return {MessageRenderer::singleLine(fileName(row)), std::string(failureWording(summary.failure->kind)), "—", ""};
  std::string subject = MessageRenderer::singleLine(summary.subject);
  if (subject.empty()) subject = "(no subject)";
  return {senderText(summary), std::move(subject), dates.format(summary.date), row.preview.value_or("")};
}

std::string MessageRowView::accessibilityText(const Row& row, const Dates& dates) {
  return spoken(row, text(row, dates));
}

std::string MessageRowView::spoken(const Row& row, const Texts& texts) {
  // The items are views, so texts and failureWords must outlive the loop below; that is why
  // failureWords is declared outside the if. The preview is not spoken.
  std::vector<std::string_view> items{texts.sender, texts.subject, texts.date};
  std::string failureWords;
  if (auto failure = row.failure()) {
    failureWords = lowerFirst(failureWording(failure->kind));
    items.push_back(failureWords);
  }
  if (row.hasAttachments()) items.emplace_back("has attachments");
  if (row.flagCount.value_or(0) >= 1) items.emplace_back("the inspector points something out");
  std::string spoken;
  for (std::string_view item : items) {
    // Empty parts are skipped so that no stray comma is left: "Ann", "Lunch", "" and "has
    // attachments" give "Ann, Lunch, has attachments".
    if (item.empty()) continue;
    if (!spoken.empty()) spoken += ", ";
    spoken += item;
  }
  return spoken;
}

MessageRowView MessageRowView::make(const Row& row, std::string_view query, bool emphasized, const Dates& dates) {
  const Color primary = emphasized ? Color::selectedText : Color::label;
  const Color secondary = emphasized ? Color::selectedTextSecondary : Color::secondaryLabel;
  Texts texts = text(row, dates);

  MessageRowView view;
  // This must come before the lines are made, because they move the strings out of texts.
  view.accessibilityLabel = spoken(row, texts);
  auto line = [&](std::string text, Color color, bool highlighted) {
    Line made{std::move(text), color, {}};
    // The ranges are computed on made.text, since the parameter has already been moved from.
    if (highlighted) made.highlights = MailboxSearch::ranges(query, made.text, MailboxSearch::maxHighlights);
    return made;
  };
  view.sender = line(std::move(texts.sender), primary, true);
  // The selected text colour wins over red when the row is emphasized.
  view.subject = line(std::move(texts.subject), row.isError() && !emphasized ? Color::red : primary, true);
  view.date = line(std::move(texts.date), secondary, false);
  view.preview = line(std::move(texts.preview), secondary, true);

  view.attachment = {Icon::attachment, row.hasAttachments(), secondary, std::nullopt};

  // An unknown count and a count of 0 both leave the icon hidden.
  view.flag = {Icon::flag, row.flagCount.value_or(0) != 0, emphasized ? primary : Color::orange, std::nullopt};
  if (row.flagCount) {
    const std::int64_t n = *row.flagCount;
    // A count of 1 reads "1 thing"; every other count takes the plural.
    view.flag.toolTip = "The inspector points out " + locale::groupedInteger(n) + " thing" + (n == 1 ? "" : "s") +
                        " in this message.";
  }

  view.error = {Icon::error, row.isError(), emphasized ? primary : Color::red, std::nullopt};
  if (auto failure = row.failure()) view.error.toolTip = UserMessage(*failure).headline;

  return view;
}

bool separatorBelow(int row, int count, bool rowSelected, bool nextSelected) {
  // Of three rows, only rows 0 and 1 can have a line. With a count of 0 the upper bound is -1, so
  // no row passes.
  return row >= 0 && row < count - 1 && !rowSelected && !nextSelected;
}

}  // namespace letterwise
