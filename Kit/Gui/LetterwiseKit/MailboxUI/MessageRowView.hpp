#pragma once

// What one message row of the mailbox list draws, as a plain record: the four texts, their
// colours and search highlights, the three small icons with their tool tips, and the sentence a
// screen reader speaks. The list's item delegate only paints this record, so every decision of
// a row is made here, without a widget, from the row, the query, whether the row is drawn
// selected in a focused list, and the dates' now, locale and zone.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

class QFont;

namespace letterwise {

class TemplateDateFormatter;

// A font's line height as text is laid out in a fixed row: ascent, descent and leading, rounded
// up to a whole point.
int lineHeight(const QFont& font);

struct MessageRowView {
  // Colours a row asks for; the delegate resolves them against the list's palette.
  enum class Color {
    label,
    secondaryLabel,
    selectedText,           // text on a row selected in a focused list
    selectedTextSecondary,  // the same at alpha 0.8
    red,
    orange,
    findHighlight,          // the one yellow behind search matches
    highlightText,          // black, over that yellow
  };

  // The sizes the row's line heights and the list's one row height come from. Heights come
  // from font metrics of the text styles, never from measuring texts, so the list can give
  // every row the same height and never measure a cell.
  struct Metrics {
    double scale = 1.0;
    double verticalPadding = 10.0;
    double lineGap = 2.0;

    QFont senderFont() const;   // semibold at body size
    QFont subjectFont() const;  // regular at body size
    QFont calloutFont() const;  // date and preview
    int senderHeight() const;
    int subjectHeight() const;
    // Two lines of the callout font.
    int previewHeight() const;
    int rowHeight() const;
    // Each icon's slot: the callout size × 1.25, rounded up.
    int iconSlotWidth() const;
    double iconPointSize() const;

    friend bool operator==(const Metrics&, const Metrics&) = default;
  };

  // The dates' clock, locale and zone, with their two formatters made once.
  class Dates {
   public:
    Dates(Date now, std::string locale, TimeZone zone);
    // Now, the user's locale and zone.
    static Dates current();
    ~Dates();
    Dates(Dates&&) noexcept;
    Dates& operator=(Dates&&) noexcept;

    // "—" without a date; "Mar 5" in this year, "Mar 5, 2023" in another.
    std::string format(const std::optional<Date>& date) const;

   private:
    int year_;
    TimeZone zone_;
    std::unique_ptr<TemplateDateFormatter> thisYear_;
    std::unique_ptr<TemplateDateFormatter> otherYear_;
  };

  struct Texts {
    std::string sender;
    std::string subject;
    std::string date;
    std::string preview;

    friend bool operator==(const Texts&, const Texts&) = default;
  };

  struct Line {
    std::string text;
    Color color = Color::label;
    // UTF-16 ranges of `text` drawn in black on the find-highlight colour.
    std::vector<MailboxSearch::Range> highlights;

    friend bool operator==(const Line&, const Line&) = default;
  };

  enum class Icon { attachment, flag, error };

  struct IconState {
    Icon icon = Icon::attachment;
    bool shown = false;
    Color tint = Color::secondaryLabel;
    std::optional<std::string> toolTip;

    friend bool operator==(const IconState&, const IconState&) = default;
  };

  static constexpr std::string_view reuseIdentifier = "MessageRow";

  // The icon's symbol name and the description a screen reader gives it.
  static std::string_view symbol(Icon icon);
  static std::string_view iconDescription(Icon icon);

  // The four texts of a row.
  static Texts text(const MailboxModel::Row& row, const Dates& dates);
  // The spoken description: the texts, the failure, attachments and findings.
  static std::string accessibilityText(const MailboxModel::Row& row, const Dates& dates);
  static std::string spoken(const MailboxModel::Row& row, const Texts& texts);
  // The subject a failed summary without a subject shows, by the failure's kind.
  static std::string_view failureWording(MessageProblem::Kind kind);

  // Everything a row draws.
  static MessageRowView make(const MailboxModel::Row& row, std::string_view query, bool emphasized,
                             const Dates& dates);

  Line sender;
  Line subject;
  Line date;
  Line preview;
  IconState attachment;
  IconState flag;
  IconState error;
  std::string accessibilityLabel;

  friend bool operator==(const MessageRowView&, const MessageRowView&) = default;
};

// Whether the hairline under row `row` of `count` is drawn: never under the last row, nor under
// or above a selected one.
bool separatorBelow(int row, int count, bool rowSelected, bool nextSelected);

}  // namespace letterwise
