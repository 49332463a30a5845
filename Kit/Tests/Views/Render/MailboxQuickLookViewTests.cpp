/*
 * The mailbox preview is checked at three depths here: pure arithmetic (geometry and column
 * widths), the text of single cells, and a real widget on screen. The pure checks come first and
 * need no window; the widget checks build a MailboxPreview by hand, show it, let Qt process its
 * events and then read back the model, the child widgets' rectangles or grabbed pixels. One test
 * parses a real mbox file instead, so that parsing, loading and drawing run together. The fixture
 * fixes the process's locale before each test and restores it afterwards, because the expected
 * texts are English.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Render/MailboxQuickLookView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

using Column = MailboxQuickLookView::Column;

// 5 March 2025 12:00 UTC, and the same day of 2001.
constexpr Date march2025{1741176000};
constexpr Date march2001{983793600};

// Builds a row by hand with a fixed date, so that a test names only what it cares about. The
// default of 2048 bytes is what shows as "2 KB" in the tests below.
MailboxPreview::Row row(std::string subject, std::optional<MailAddress> from, std::int64_t bytes = 2048) {
  MailboxPreview::Row row;
  row.summary.subject = std::move(subject);
  row.summary.from = std::move(from);
  row.summary.date = march2025;
  row.bytes = bytes;
  return row;
}

// The application must exist before a test body creates a widget, and SetUp runs before the body,
// so tests can build their views as plain locals.
class MailboxQuickLookViewTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // The locale is shared by the whole process. Saving it here, before the change, lets TearDown
    // hand the next test the value it would have had without this one.
    saved_ = locale::current();
    locale::setCurrent("en_US");
  }
  void TearDown() override { locale::setCurrent(saved_); }

  std::string saved_;
};

// The numbers follow from top to bottom. A label 14 high with 7 above and below makes a band of
// 28; the list then runs from 28 to 233, a 1-point separator follows, the message fills 234 to
// 511, and another separator leads to the footer band at 512, which ends at 540. The list's 205 is
// 204.8 rounded, two fifths of the 512 points that remain beside one band.
TEST_F(MailboxQuickLookViewTests, TheListTakesAtLeastTwoFifthsButNoMoreThanItsRows) {
  using G = MailboxQuickLookView::Geometry;
  // 720 × 540 with a 24-point header and labels 14 high.
  G full = MailboxQuickLookView::geometry(QSize(720, 540), 24, 200, 14, 14);
  EXPECT_EQ(full.noticeBand, QRect(0, 0, 720, 28));
  EXPECT_EQ(full.notice, QRect(12, 7, 696, 14));
  EXPECT_EQ(full.list, QRect(0, 28, 720, 205));
  EXPECT_EQ(full.separator, QRect(0, 233, 720, 1));
  EXPECT_EQ(full.message, QRect(0, 234, 720, 277));
  EXPECT_EQ(full.footerSeparator, QRect(0, 511, 720, 1));
  EXPECT_EQ(full.footerBand, QRect(0, 512, 720, 28));
  EXPECT_EQ(full.footer, QRect(12, 519, 696, 14));

  // No rows still show one; three need less than two fifths; an odd label height centres by
  // its bottom-up rounding.
  EXPECT_EQ(MailboxQuickLookView::geometry(QSize(720, 540), 24, 0, 13, 13).list.height(), 24 + 22);
  // A row is 20 high and the list adds 2 beyond its header and rows, so three rows need 3 × 20 + 2
  // = 62. An empty list is sized like one row, 20 + 2 = 22.
  EXPECT_EQ(MailboxQuickLookView::geometry(QSize(720, 540), 24, 3, 13, 13).list.height(), 24 + 62);
  EXPECT_EQ(MailboxQuickLookView::geometry(QSize(720, 540), 24, 0, 13, 13).notice.y(), 7);
  // Too small for anything: the message gets nothing, the labels no width.
  G tiny = MailboxQuickLookView::geometry(QSize(20, 40), 24, 200, 14, 14);
  // Two bands of 28 already exceed the 40 available, and 20 less the two side margins of 12 is -4.
  // Both results must stop at 0, since a negative size would make an invalid rectangle.
  EXPECT_EQ(tiny.message.height(), 0);
  EXPECT_EQ(tiny.notice.width(), 0);
  EXPECT_EQ(tiny.footer.width(), 0);
}

// The widths 90, 170, 300 and 64 add up to 624, the starting point. At 724 each column gains 25;
// at 626 the two spare points go to the first two columns. At 400 there are 224 to lose: date
// stops at 60 and size at 50, giving up 30 and 14, and the remaining 180 come equally from the
// other two. At 100 the minimums win, although they add up to 290 and no longer fit.
TEST_F(MailboxQuickLookViewTests, ColumnsShareWhatTheyGainOrLoseAndStopAtTheirMinimum) {
  struct Case {
    int available;
    std::array<int, 4> widths;
  };
  const Case cases[] = {
      {624, {90, 170, 300, 64}}, {724, {115, 195, 325, 89}}, {626, {91, 171, 300, 64}},
      {400, {60, 80, 210, 50}},  {100, {60, 80, 100, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(MailboxPreviewTable::columnWidths(c.available), c.widths) << c.available;
}

TEST_F(MailboxQuickLookViewTests, CellsSayWhatARowHoldsOrLacks) {
  // The third argument is the moment treated as now. It decides whether a date shows its year: a
  // date in 2025 reads "Mar 5", while the one in 2001 reads "Mar 5, 2001".
  const MailboxQuickLookView::CellTexts texts("en_US", TimeZone::utc(), march2025);
  MailboxPreview::Row named = row("  Quarterly\n report ", MailAddress{"Ann\tLee", "ann@example.org"}, 1'500'000);
  MailboxPreview::Row unnamed = row(" \t ", MailAddress{"", "bob@example.org"});
  unnamed.summary.date = march2001;
  MailboxPreview::Row noSender = row("Hello", std::nullopt);
  noSender.summary.date.reset();
  MailboxPreview::Row failed = row("ignored", MailAddress{"Ann", "ann@example.org"}, 999);
  // The row still has a date, sender and subject, yet none of them may show once a failure is set.
  // Only the size survives, since it does not depend on the headers.
  failed.summary.failure = MessageProblem(MessageProblem::Kind::damaged, "The headers could not be read.");

  struct Case {
    const MailboxPreview::Row& row;
    std::array<std::string, 4> cells;  // date, from, subject, size
  };
  const Case cases[] = {
      {named, {"Mar 5", "Ann Lee", "Quarterly report", "1.5 MB"}},
      {unnamed, {"Mar 5, 2001", "bob@example.org", "(no subject)", "2 KB"}},
      {noSender, {"—", "(unknown sender)", "Hello", "2 KB"}},
      {failed, {"—", "—", "(this email’s headers can’t be read)", "999 bytes"}},
  };
  for (const auto& c : cases) {
    for (Column column : allCases<Column>()) {
      // The enum's value is the index into the expected cells, so the order date, from, subject,
      // size in this table has to match the order of Column.
      const std::size_t i = static_cast<std::size_t>(column);
      EXPECT_EQ(texts.text(c.row, column), c.cells[i]) << c.cells[2] << " " << toString(column);
      const bool secondary = c.row.summary.failure || column == Column::date || column == Column::size;
      EXPECT_EQ(MailboxQuickLookView::CellTexts::isSecondary(c.row, column), secondary);
    }
  }
}

// A German reader sees "50.000" in the notice; the sizes under it are written the same way.
TEST_F(MailboxQuickLookViewTests, SizesFollowTheLocaleAsTheCountsDo) {
  const MailboxQuickLookView::CellTexts texts("de_DE", TimeZone::utc(), march2025);
  // Sizes count in powers of ten: 26,214,400 bytes are 26.2144 million and show one decimal, while
  // 1,230,000,000 show two as gigabytes.
  EXPECT_EQ(texts.text(row("a", std::nullopt, 26'214'400), Column::size), "26,2 MB");
  EXPECT_EQ(texts.text(row("a", std::nullopt, 1'230'000'000), Column::size), "1,23 GB");
}

// Puts a finished preview on screen for one test. The total is taken from the rows before they are
// moved away, because a moved-from vector no longer holds a dependable count. Events are processed
// at the end so that layout has settled before a test reads any geometry.
struct Shown {
  explicit Shown(std::vector<MailboxPreview::Row> rows, int width = 720, int height = 540) {
    MailboxPreview preview;
    preview.name = "Inbox.mbox";
    preview.total = static_cast<std::int64_t>(rows.size());
    preview.rows = std::move(rows);
    view.resize(width, height);
    view.show(preview);
    view.show();
    QApplication::processEvents();
  }
  // Reads through the model as the table itself does, so a test sees exactly the text that would
  // be drawn.
  QString cell(int row, Column column, int role = Qt::DisplayRole) const {
    return view.table()->model()->index(row, static_cast<int>(column)).data(role).toString();
  }
  MailboxQuickLookView view;
};

TEST_F(MailboxQuickLookViewTests, TheTableIsForLookingOnly) {
  MailboxPreview::Row failed = row("x", std::nullopt);
  failed.summary.failure = MessageProblem(MessageProblem::Kind::damaged, "unreadable");
  Shown shown({row("First", MailAddress{"Ann", "ann@example.org"}), failed});
  MailboxPreviewTable* table = shown.view.table();

  ASSERT_EQ(table->model()->columnCount(), 4);
  ASSERT_EQ(table->model()->rowCount(), 2);
  const char* titles[] = {"Date", "From", "Subject", "Size"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(table->model()->headerData(i, Qt::Horizontal).toString(), titles[i]);
  const auto sizeAlignment = Qt::AlignRight | Qt::AlignVCenter;
  EXPECT_EQ(table->model()->headerData(3, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), int(sizeAlignment));
  EXPECT_EQ(table->model()->index(0, 3).data(Qt::TextAlignmentRole).toInt(), int(sizeAlignment));
  EXPECT_EQ(table->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(table->rowHeight(0), 20);
  EXPECT_TRUE(table->verticalHeader()->isHidden());
  EXPECT_TRUE(table->alternatingRowColors());
  EXPECT_EQ(table->accessibleName(), "Emails in this mailbox");
  EXPECT_EQ(table->font().pixelSize(), 11);
  int sum = 0;
  for (int i = 0; i < 4; ++i) sum += table->columnWidth(i);
  // The columns must fill the viewport exactly: a larger sum would need sideways scrolling, a
  // smaller one would leave a gap at the right.
  EXPECT_EQ(sum, table->viewport()->width());

  // The failed row is grey throughout; the good one only in its date and size.
  const QColor secondary = qtColor(ColorToken::secondaryLabel, &shown.view.palette());
  const QColor label = qtColor(ColorToken::label, &shown.view.palette());
  for (Column column : allCases<Column>()) {
    const int c = static_cast<int>(column);
    EXPECT_EQ(table->model()->index(1, c).data(Qt::ForegroundRole).value<QColor>(), secondary);
    const bool grey = column == Column::date || column == Column::size;
    EXPECT_EQ(table->model()->index(0, c).data(Qt::ForegroundRole).value<QColor>(), grey ? secondary : label);
  }
  EXPECT_EQ(shown.cell(1, Column::subject), "(this email’s headers can’t be read)");

  // An item view receives its mouse events on the viewport, and visualRect uses the viewport's
  // coordinates too, so the point needs no conversion for the local position.
  const QPoint inRow = table->visualRect(table->model()->index(0, 2)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    // Qt's list of held buttons describes the state after the event, hence the left button on the
    // press and none on the release.
    QMouseEvent click(type, inRow, table->viewport()->mapToGlobal(inRow), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &click);
  }
  EXPECT_TRUE(table->selectionModel()->selectedIndexes().isEmpty());
  EXPECT_FALSE(table->hasFocus());
  EXPECT_EQ(table->focusPolicy(), Qt::NoFocus);
}

TEST_F(MailboxQuickLookViewTests, BandsCarryTheNoticeAndFooterAndTheViewIsLaidOutByItsGeometry) {
  std::vector<MailboxPreview::Row> rows(200, row("Same", MailAddress{"Ann", "ann@example.org"}));
  Shown shown(rows);
  MailboxQuickLookView& view = shown.view;
  EXPECT_EQ(view.notice()->text(), "200 emails in this mailbox. The first email is shown below.");
  EXPECT_EQ(view.notice()->accessibleName(), view.notice()->text());
  EXPECT_EQ(view.footer()->text(),
            "This preview shows the list and the first message. Open in Letterwise to read the other 199.");
  EXPECT_EQ(view.notice()->font().pixelSize(), 11);

  // The header and label heights come from the live widgets, as they depend on the font. The
  // comparison therefore checks that the view uses geometry(), whatever the font's measurements
  // are.
  const auto g = MailboxQuickLookView::geometry(view.size(), view.table()->horizontalHeader()->height(), 200,
                                                view.notice()->height(), view.footer()->height());
  EXPECT_EQ(view.noticeBand()->geometry(), g.noticeBand);
  EXPECT_EQ(view.notice()->geometry(), g.notice);
  EXPECT_EQ(view.table()->geometry(), g.list);
  EXPECT_EQ(view.message()->geometry(), g.message);
  EXPECT_EQ(view.footerBand()->geometry(), g.footerBand);
  EXPECT_EQ(view.footer()->geometry(), g.footer);

  // A narrow view cuts the notice at its tail.
  view.resize(200, 540);
  QApplication::processEvents();
  EXPECT_TRUE(view.notice()->shownText().endsWith(QChar(0x2026)));
  // Only the drawn text is shortened. The full sentence must survive in text(), so that a wider
  // view can show it again.
  EXPECT_EQ(view.notice()->text(), "200 emails in this mailbox. The first email is shown below.");
}

TEST_F(MailboxQuickLookViewTests, PictureOfAThreeMessageMailbox) {
  test::TempDir dir;
  std::string text;
  const char* subjects[] = {"Your invoice is ready", "Lunch on Friday?", "Re: the quarterly figures"};
  const char* senders[] = {"Billing <billing@example.com>", "Ann Lee <ann@example.org>", "bob@example.net"};
  for (int i = 0; i < 3; ++i) {
    // Each message starts at a "From " line, which follows the previous body without a blank line.
    // The minutes differ by message, 10:00 to 10:02.
    text += std::string("From x@y Mon Jan  1 00:00:00 2024\nFrom: ") + senders[i] + "\nSubject: " + subjects[i] +
            "\nDate: Tue, 4 Mar 2025 10:0" + std::to_string(i) +
            ":00 +0000\nContent-Type: text/plain; charset=utf-8\n\n"
            "Hello,\n\nThe first message of this mailbox is shown below its list.\n\nRegards\n";
  }
  MailboxPreview preview = MailboxPreview::make(dir.write("Inbox.mbox", text), MailboxLimits::standard());
  auto engine = Engines::make("jsc");
  LoadedMessage first = preview.loadFirst(*engine, AnalysisLimits::preview);

  MailboxQuickLookView view;
  view.resize(720, 540);
  view.show(preview);
  view.message()->show(first);
  view.show();
  QApplication::processEvents();
  ASSERT_EQ(view.table()->model()->rowCount(), 3);
  EXPECT_EQ(view.table()->model()->index(1, 1).data().toString(), "Ann Lee");

  const QImage picture = view.grab().toImage();
  // The picture must match the view point for point, because the scan below uses widget
  // coordinates as pixel coordinates.
  EXPECT_EQ(picture.size(), QSize(720, 540));
  // The first column's text stands as far in as its heading, well clear of the edge.
  // Inside the band, clear of the lines that frame a heading.
  auto firstInk = [&](const QRect& band) {
    // Searches column by column from the left, so the first dark pixel found is the leftmost one.
    // Without ink in the first 40 pixels the result is -1, which also fails the checks below.
    for (int x = band.left() + 2; x < band.left() + 40; ++x)
      for (int y = band.top() + 3; y <= band.bottom() - 3; ++y)
        if (qGray(picture.pixel(x, y)) < 180) return x;
    return -1;
  };
  const QPoint table = view.table()->mapTo(&view, QPoint(0, 0));
  const QRect heading(table, QSize(60, view.table()->horizontalHeader()->height()));
  // The cell's rectangle is relative to the viewport, which lies below the heading, so it is moved
  // into the coordinates of the whole view before its pixels are looked up.
  const QRect cell = view.table()
                         ->visualRect(view.table()->model()->index(0, 0))
                         .translated(view.table()->viewport()->mapTo(&view, QPoint(0, 0)));
  const int headingX = firstInk(heading) - table.x();
  EXPECT_GE(headingX, 5);
  EXPECT_NEAR(firstInk(cell) - table.x(), headingX, 1);
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "mailbox-quicklook-3.png").string())));
}

}  // namespace
}  // namespace letterwise
