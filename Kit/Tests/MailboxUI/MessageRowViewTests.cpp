/*
 * Builds model rows by hand and checks what a message row shows for them. Small helpers make a row
 * without a summary, with one, or with a failed one. The row goes through the view's static
 * functions together with a date formatter and, for the full content, a search query and a
 * selection flag. The results are plain values for text, colours, tooltips and highlights, so just
 * the height test needs a Qt application.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "LetterwiseKit/MailboxUI/MessageRowView.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "Support/OffscreenApplication.hpp"

namespace letterwise {
namespace {

using Row = MailboxModel::Row;
using Texts = MessageRowView::Texts;
using Color = MessageRowView::Color;
using Kind = MessageProblem::Kind;

// 10 March 2025 and 5 March of 2025 and of 2023, at noon UTC.
constexpr Date now{1741608000};
// Five days before now: 1741608000 - 1741176000 = 432000 seconds, or 5 times 86400. Being in the
// same year as now, it is shown without a year.
constexpr Date march5{1741176000};
constexpr Date march5Of2023{1678017600};

// The current date, locale and time zone are all fixed, so the expected texts do not depend on the
// machine or the day of the run.
MessageRowView::Dates dates() { return MessageRowView::Dates(now, "en_US", TimeZone::utc()); }

Row bare() {
  Row row;
  row.location = MessageLocation::file("/mail/Report.eml");
  return row;
}

// The date defaults to one in the current year; passing std::nullopt explicitly gives a message
// without a date.
Row summarised(std::string subject, std::optional<MailAddress> from, std::optional<Date> date = march5) {
  Row row = bare();
  MessageSummary summary;
  summary.subject = std::move(subject);
  summary.from = std::move(from);
  summary.date = date;
  row.summary = summary;
  return row;
}

// The subject is set after the failure, because a message can fail and still have a readable
// subject. The two cases are shown differently.
Row failed(Kind kind, std::string subject = "") {
  Row row = bare();
  row.summary = MessageSummary::failed(MessageProblem(kind, "it broke"));
  row.summary->subject = std::move(subject);
  return row;
}

TEST(MessageRowViewTests, RowTexts) {
  struct Case {
    const char* name;
    Row row;
    Texts texts;
  };
  // The line break in the subject and the double space in the name are there on purpose: both must
  // come out as one space, to fit a single line.
  Row withPreview = summarised("Hi\nthere", MailAddress{"Ann  Lee", "ann@example.com"});
  withPreview.preview = "First words";
  // Without a summary, or with a failed one that has no subject, the file name takes the sender's
  // place and the state takes the subject's. A failed row with a subject is laid out like an
  // ordinary message, so its missing sender is named as unknown. An empty address counts as no
  // sender, and a blank subject as none.
  const Case cases[] = {
      {"no summary", bare(), {"Report.eml", "Listing…", "", ""}},
      {"stopped", failed(Kind::stopped), {"Report.eml", "Stopped to keep your computer safe", "—", ""}},
      {"damaged", failed(Kind::damaged), {"Report.eml", "Can’t be opened", "—", ""}},
      {"gone", failed(Kind::fileGone), {"Report.eml", "No longer in the folder", "—", ""}},
      {"too large", failed(Kind::tooLargeToList), {"Report.eml", "Too large to open from the list", "—", ""}},
      {"failed with subject", failed(Kind::damaged, "Hello"), {"(unknown sender)", "Hello", "—", ""}},
      {"display name", withPreview, {"Ann Lee", "Hi there", "Mar 5", "First words"}},
      {"empty display name", summarised("S", MailAddress{"", "ann@example.com"}), {"ann@example.com", "S", "Mar 5", ""}},
      {"no sender", summarised("S", std::nullopt), {"(unknown sender)", "S", "Mar 5", ""}},
      {"empty sender", summarised("S", MailAddress{std::nullopt, ""}), {"(unknown sender)", "S", "Mar 5", ""}},
      {"no subject", summarised(" ", MailAddress{std::nullopt, "a@b.c"}), {"a@b.c", "(no subject)", "Mar 5", ""}},
      {"earlier year", summarised("S", std::nullopt, march5Of2023), {"(unknown sender)", "S", "Mar 5, 2023", ""}},
      {"no date", summarised("S", std::nullopt, std::nullopt), {"(unknown sender)", "S", "—", ""}},
  };
  auto shown = dates();
  for (const Case& c : cases) EXPECT_EQ(MessageRowView::text(c.row, shown), c.texts) << c.name;
}

TEST(MessageRowViewTests, FlagToolTipsSpeakOfThingsAndHideAtZero) {
  auto shown = dates();
  Row row = summarised("S", std::nullopt);
  // The count is not set at all here, which differs from the zero below; neither gives the user a
  // flag to look at.
  EXPECT_FALSE(MessageRowView::make(row, "", false, shown).flag.toolTip);

  row.flagCount = 0;
  EXPECT_FALSE(MessageRowView::make(row, "", false, shown).flag.shown);
  row.flagCount = 1;
  auto one = MessageRowView::make(row, "", false, shown);
  EXPECT_TRUE(one.flag.shown);
  EXPECT_EQ(one.flag.tint, Color::orange);
  EXPECT_EQ(one.flag.toolTip, "The inspector points out 1 thing in this message.");
  row.flagCount = 3;
  EXPECT_EQ(MessageRowView::make(row, "", false, shown).flag.toolTip, "The inspector points out 3 things in this message.");
  // On a selected row the flag takes the selection's text colour in place of orange.
  EXPECT_EQ(MessageRowView::make(row, "", true, shown).flag.tint, Color::selectedText);
}

TEST(MessageRowViewTests, SpokenTextEndsWithAttachmentsAndFindings) {
  auto shown = dates();
  Row row = summarised("Invoice", MailAddress{"Ann", "ann@example.com"});
  row.summary->hasAttachments = true;
  row.flagCount = 2;
  // The parts are joined in the order sender, subject, date, then the extras. The flag is spoken
  // without its number, although the count is 2.
  EXPECT_EQ(MessageRowView::accessibilityText(row, shown),
            "Ann, Invoice, Mar 5, has attachments, the inspector points something out");

  EXPECT_EQ(MessageRowView::accessibilityText(failed(Kind::stopped), shown),
            "Report.eml, Stopped to keep your computer safe, —, stopped to keep your computer safe");
  // The empty date of a row still being listed is left out, so no stray comma ends the text.
  EXPECT_EQ(MessageRowView::accessibilityText(bare(), shown), "Report.eml, Listing…");
}

TEST(MessageRowViewTests, AnErrorRowHasARedSubjectUnlessEmphasized) {
  auto shown = dates();
  Row row = failed(Kind::damaged, "Quarterly report");
  auto plain = MessageRowView::make(row, "", false, shown);
  EXPECT_EQ(plain.subject.color, Color::red);
  EXPECT_EQ(plain.sender.color, Color::label);
  EXPECT_EQ(plain.date.color, Color::secondaryLabel);
  EXPECT_TRUE(plain.error.shown);
  EXPECT_EQ(plain.error.tint, Color::red);
  EXPECT_EQ(plain.error.toolTip, UserMessage(*row.failure()).headline);

  // Selection outranks the error colour: red would be hard to read on the selection's background.
  auto selected = MessageRowView::make(row, "", true, shown);
  EXPECT_EQ(selected.subject.color, Color::selectedText);
  EXPECT_EQ(selected.preview.color, Color::selectedTextSecondary);
  EXPECT_EQ(selected.error.tint, Color::selectedText);

  Row fine = summarised("S", std::nullopt);
  auto ok = MessageRowView::make(fine, "", false, shown);
  EXPECT_EQ(ok.subject.color, Color::label);
  EXPECT_FALSE(ok.error.shown);
  EXPECT_FALSE(ok.error.toolTip);
  EXPECT_FALSE(ok.attachment.shown);
}

TEST(MessageRowViewTests, TheQueryIsHighlightedInSenderSubjectAndPreviewButNotTheDate) {
  auto shown = dates();
  Row row = summarised("Mar plans for march", MailAddress{"Mara", "m@x.org"});
  row.preview = "über mar";
  // The query is trimmed to "mar" and matched without regard to case. In the subject it is found
  // at 0 and again at 14, inside "march".
  auto view = MessageRowView::make(row, "  mar ", false, shown);
  using R = MailboxSearch::Range;
  EXPECT_EQ(view.sender.highlights, (std::vector<R>{{0, 3}}));
  EXPECT_EQ(view.subject.highlights, (std::vector<R>{{0, 3}, {14, 3}}));
  // Positions count characters and not UTF-8 bytes: "über " is five characters but six bytes, so
  // the match starts at 5.
  EXPECT_EQ(view.preview.highlights, (std::vector<R>{{5, 3}}));
  EXPECT_TRUE(view.date.highlights.empty());
  // A query of nothing but spaces is empty after trimming and must highlight nothing.
  EXPECT_TRUE(MessageRowView::make(row, "   ", false, shown).subject.highlights.empty());
}

TEST(MessageRowViewTests, SeparatorsSkipTheLastRowAndSelectedNeighbours) {
  EXPECT_TRUE(separatorBelow(0, 3, false, false));
  EXPECT_FALSE(separatorBelow(2, 3, false, false));  // last
  EXPECT_FALSE(separatorBelow(0, 3, true, false));   // under a selected row
  EXPECT_FALSE(separatorBelow(0, 3, false, true));   // above one
  // A negative index stands for no row and draws no line.
  EXPECT_FALSE(separatorBelow(-1, 3, false, false));
}

TEST(MessageRowViewTests, RowHeightAddsRoundedLineHeights) {
  // Font metrics need a running Qt application, so it must exist before the first Metrics is made.
  test::ensureOffscreenApplication<QGuiApplication>();
  MessageRowView::Metrics metrics;
  EXPECT_EQ(metrics.rowHeight(),
            4 + 20 + metrics.previewHeight() + metrics.senderHeight() + metrics.subjectHeight());
  EXPECT_EQ(metrics.previewHeight() % 2, 0);
  EXPECT_EQ(metrics.iconSlotWidth(), 15);
  MessageRowView::Metrics larger{2.0, 10.0, 2.0};
  EXPECT_GT(larger.rowHeight(), metrics.rowHeight());
  EXPECT_EQ(larger.iconSlotWidth(), 30);
}

}  // namespace
}  // namespace letterwise
