/*
 * Tests how a document is divided into pages and painted. The fixture builds views on Letter
 * paper, and most tests read the text of single pages and compare it with the document's full text
 * or with a view under another page cap. That shows that the pages hold the text in order and
 * without gaps, and that a cap cuts only the end. The appendix tests cover where it starts, when
 * it is left out and that it is laid out on a device of its own. The last tests paint a page into
 * an image and examine its pixels.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "Export/ExportFixtures.hpp"
#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "Support/TestOutput.hpp"

namespace letterwise {
namespace {

using namespace ExportFixtures;

// The helper's defaults give a cap of 1000 pages, no appendix and no analysis, so a test names
// only what it is about.
class PrintPagesViewTests : public ::testing::Test {
 protected:
  void SetUp() override { ensureGuiApplication(); }

  static PrintPagesView pages(ParsedMessage message, std::int64_t maxPages = 1000, bool appendix = false,
                              std::optional<MessageAnalysis> analysis = std::nullopt) {
    return PrintPagesView(document(std::move(message), std::move(analysis)), ExportPaper::letter(), appendix, maxPages);
  }
};

// Pages count from 1. Nothing is put between them, so the result can be compared directly with the
// document's own text.
std::string allPages(const PrintPagesView& view) {
  std::string out;
  for (int page = 1; page <= view.pageCount(); ++page) out += view.string(page);
  return out;
}

TEST_F(PrintPagesViewTests, Geometry) {
  const QRectF letter = PrintPagesView::Geometry(ExportPaper::letter().size()).body();
  // Of 612 by 792 points, 54 are left free at the left, right and top, and 792 - 54 - 662 = 76 at
  // the bottom. A4 loses the same amounts: 595.28 - 108 = 487.28 and 841.89 - 130 = 711.89.
  EXPECT_EQ(letter, QRectF(54, 54, 504, 662));
  const QRectF a4 = PrintPagesView::Geometry(ExportPaper::a4().size()).body();
  EXPECT_NEAR(a4.width(), 487.28, 1e-9);
  EXPECT_NEAR(a4.height(), 711.89, 1e-9);
  // Pages are stacked downwards without gaps, so page 3 starts at 2 x 792 = 1584. The message has
  // just one page: the rectangle is plain arithmetic and doesn't ask whether the page exists.
  EXPECT_EQ(pages(message("One")).rectForPage(3), QRectF(0, 1584, 612, 792));
}

TEST_F(PrintPagesViewTests, OneLineMessageIsOnePage) {
  const PrintPagesView view = pages(message("One", "Just one line."));
  EXPECT_EQ(view.pageCount(), 1);
  EXPECT_EQ(view.pageRange(), (PrintPagesView::PageRange{1, 1}));
  EXPECT_EQ(view.frameSize(), QSizeF(612, 792));
  EXPECT_FALSE(view.capped());
  EXPECT_EQ(view.string(1), view.document().mainText(504, 642).plainText());
  // Page numbers outside the range, on either side, give an empty string.
  EXPECT_EQ(view.string(2), "");
  EXPECT_EQ(view.string(0), "");
}

TEST_F(PrintPagesViewTests, PageCapCutsTheTextAndLeavesTheNoteClear) {
  struct Case {
    std::int64_t maxPages;
    int pageCount;
  };
  // A cap below 1 is raised to 1, so there is always a page to print. maxPages() reports the
  // raised value.
  for (const Case c : {Case{3, 3}, Case{0, 1}, Case{-4, 1}}) {
    SCOPED_TRACE(c.maxPages);
    const PrintPagesView view = pages(longMessage(1000), c.maxPages);
    EXPECT_EQ(view.pageCount(), c.pageCount);
    EXPECT_TRUE(view.capped());
    EXPECT_EQ(view.maxPages(), c.pageCount);
    // The pages hold the text from its start, in order, without a gap.
    const std::string text = view.document().mainText(504, 642).plainText();
    const std::string laid = allPages(view);
    EXPECT_TRUE(text.starts_with(laid));
    EXPECT_LT(laid.size(), text.size());
    // The cut falls after a complete line, not in the middle of one.
    EXPECT_TRUE(laid.ends_with("\n"));
  }
}

TEST_F(PrintPagesViewTests, AnAppendixPastThePageCapIsCutBeforeItIsLaidOut) {
  MessageAnalysis analysis;
  // Far more links than five pages can take, so the cap is certain to fall within the list.
  for (int i = 0; i < 20000; ++i) {
    LinkReport link;
    link.url = "https://example.com/" + std::to_string(i);
    analysis.links.push_back(link);
  }
  const PrintPagesView view = pages(message("Links", "One line."), 5, true, analysis);
  EXPECT_EQ(view.pageCount(), 5);
  EXPECT_TRUE(view.capped());
  // The pages hold the appendix from its start, without a gap, and end well before its end.
  const std::string appendix = view.document().appendixText()->plainText();
  std::string laid;
  // The one-line message fills page 1 alone, so the appendix has pages 2 to 5.
  for (int page = 2; page <= 5; ++page) laid += view.string(page);
  EXPECT_TRUE(appendix.starts_with(laid));
  // The newline in the search keeps link 10 from being matched by 100 or 1000.
  EXPECT_NE(laid.find("https://example.com/10\n"), std::string::npos);
  EXPECT_EQ(laid.find("https://example.com/1000\n"), std::string::npos);
  // What four pages could hold at most, however small the type: far fewer than 20,000 links.
  const std::string listed = view.document().appendixText(400)->plainText();
  // The limit counts entries and the links are numbered from 0, so 400 of them end at 399.
  EXPECT_NE(listed.find("https://example.com/399\n"), std::string::npos);
  EXPECT_EQ(listed.find("https://example.com/400\n"), std::string::npos);
}

// The text is cut before it is laid out, by what its pages could hold at most: the page the cap
// ends on holds what it holds without the cap, but for a line under the note.
TEST_F(PrintPagesViewTests, TheCutBeforeLayoutLeavesTheLastPageFull) {
  MessageAnalysis analysis;
  for (int i = 0; i < 3000; ++i) {
    LinkReport link;
    link.url = "https://example.com/" + std::to_string(i);
    link.occurrences = i % 3 + 1;
    analysis.links.push_back(link);
  }
  std::string blankLines;
  // Each fourth line is followed by two empty ones, so the pages hold many lines with little text
  // in them.
  for (int i = 1; i <= 2000; ++i) blankLines += "Line " + std::to_string(i) + (i % 4 == 0 ? "\n\n\n" : "\n");
  // HTML paragraphs come apart by empty ones, each a line of the type before it: counting
  // more would cut early.
  ParsedMessage paragraphs = message("Paragraphs", "");
  paragraphs.html = "<html><body>";
  for (int i = 1; i <= 2000; ++i) *paragraphs.html += "<p>Paragraph " + std::to_string(i) + "</p>";
  struct Case {
    std::string name;
    ParsedMessage message;
    bool appendix;
    std::int64_t maxPages;
  };
  // The analysis goes to each case, but only the last two ask for the appendix. The cap falls in
  // the main text in the first three cases and in the appendix in the fourth.
  const Case cases[] = {
      {"short lines", longMessage(3000), false, 7},
      {"blank lines", message("Blank", blankLines), false, 5},
      {"paragraphs", paragraphs, false, 5},
      {"appendix", message("Links", "One line."), true, 4},
      {"both", longMessage(150), true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintPagesView capped = pages(c.message, c.maxPages, c.appendix, analysis);
    // The same message with a cap high enough to stay out of the way shows what the pages would
    // hold uncut.
    const PrintPagesView open = pages(c.message, 1000, c.appendix, analysis);
    ASSERT_TRUE(capped.capped());
    // Makes sure that the cap really took pages away. Otherwise the comparison below would prove
    // nothing.
    ASSERT_GT(open.pageCount(), capped.pageCount());
    const int last = capped.pageCount();
    EXPECT_EQ(last, c.maxPages);
    for (int page = 1; page < last; ++page) EXPECT_EQ(capped.string(page), open.string(page)) << page;
    const std::string full = open.string(last);
    EXPECT_TRUE(full.starts_with(capped.string(last)));
    // The smaller of the two sizes keeps substr from throwing if the capped page ever held more
    // than the full one.
    const std::string left = full.substr(std::min(full.size(), capped.string(last).size()));
    // One line may be missing from the last page, to make room for the note. More would mean that
    // the early cut took too much.
    EXPECT_LE(std::count(left.begin(), left.end(), '\n'), 1) << left;
  }
}

TEST_F(PrintPagesViewTests, AppendixStartsOnANewPageAndGoesAgain) {
  const PrintPagesView plain = pages(longMessage(20));
  // This view has an analysis but doesn't show it, so it must come out as long as the one without
  // any.
  PrintPagesView view = pages(longMessage(20), 1000, false, MessageAnalysis{});
  const int without = view.pageCount();
  EXPECT_EQ(without, plain.pageCount());
  view.setIncludeAppendix(true);
  EXPECT_GT(view.pageCount(), without);
  // The appendix opens a page of its own, even if the last page of the main text has room left.
  EXPECT_TRUE(view.string(without + 1).starts_with("Appendix: Message inspector\n"));
  EXPECT_EQ(view.string(without).find("Appendix"), std::string::npos);
  view.setIncludeAppendix(false);
  EXPECT_EQ(view.pageCount(), without);
  // Switching the appendix off has to remove its pages as well as lower the count.
  EXPECT_EQ(view.string(without + 1), "");

  // Without an analysis there is no appendix to add.
  PrintPagesView bare = pages(longMessage(20));
  bare.setIncludeAppendix(true);
  // Asking for an appendix that doesn't exist changes nothing, and it doesn't count as something
  // the cap left out.
  EXPECT_EQ(bare.pageCount(), without);
  EXPECT_FALSE(bare.capped());
}

// The appendix is filled on a thread of its own while the main text is laid out: no two
// documents, of one view or of two, share the device they are laid out on.
TEST_F(PrintPagesViewTests, EachDocumentIsLaidOutOnADeviceOfItsOwn) {
  const PrintPagesView first = pages(longMessage(20), 1000, true, MessageAnalysis{});
  const PrintPagesView second = pages(longMessage(20), 1000, true, MessageAnalysis{});
  const int last = first.pageCount();
  // Confirms that the page after the main text is the appendix, so the first and last page really
  // belong to different documents.
  ASSERT_TRUE(first.string(pages(longMessage(20)).pageCount() + 1).starts_with("Appendix: Message inspector\n"));
  const QPaintDevice* main = first.layoutDeviceOf(1);
  const QPaintDevice* appendix = first.layoutDeviceOf(last);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(appendix, nullptr);
  EXPECT_NE(main, appendix);
  EXPECT_NE(main, second.layoutDeviceOf(1));
  EXPECT_NE(appendix, second.layoutDeviceOf(last));
  // A page past the end has no document and so no device.
  EXPECT_EQ(first.layoutDeviceOf(last + 1), nullptr);
  for (const QPaintDevice* device : {main, appendix}) {
    // At 72 dots per inch one pixel is one point, so layout sizes can be read as points.
    EXPECT_EQ(device->logicalDpiX(), 72);
    EXPECT_EQ(device->logicalDpiY(), 72);
  }
}

TEST_F(PrintPagesViewTests, MainTextEndingOnTheCapLeavesNoRoomForTheAppendix) {
  // The cap is taken from a first layout without an appendix, so the main text uses it up exactly,
  // whatever fonts are installed.
  const int mainPages = pages(longMessage(120)).pageCount();
  ASSERT_GE(mainPages, 2);
  const PrintPagesView view = pages(longMessage(120), mainPages, true, MessageAnalysis{});
  EXPECT_EQ(view.pageCount(), mainPages);
  // The main text fits the cap by itself. The view counts as capped because the appendix was asked
  // for and had no page left.
  EXPECT_TRUE(view.capped());
  EXPECT_EQ(allPages(view).find("Appendix"), std::string::npos);
}

QImage paperImage(const PrintPagesView& view, int page) {
  QImage image(612, 792, QImage::Format_RGB32);
  // 2835 dots per metre are about 72 per inch (2835 x 0.0254 = 72.01), so a pixel of the image is
  // a point on the page.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  // Red is in neither the paper nor the ink, so a spot that isn't painted stands out.
  image.fill(Qt::red);
  QPainter painter(&image);
  // Page rectangles lie below one another, so the painter is moved up by the page's top to bring
  // that page to the image's origin.
  painter.translate(0, -view.rectForPage(page).top());
  view.drawPage(painter, page);
  return image;
}

TEST_F(PrintPagesViewTests, PicturesKeepTheirSizeInPoints) {
  ParsedMessage m = message("Picture", "");
  // Without plain text the body has to come from the HTML that holds the picture.
  m.text.reset();
  m.html = "<p><img src=\"cid:logo\"></p>";
  const auto png = ImageCodec::encodePNG(Bitmap::filled(200, 100, 0xff0000ff));
  ASSERT_TRUE(png);
  // The part's content ID, "logo", is what the cid: address in the HTML refers to.
  m.inlineParts = {{"logo.png", "image/png", static_cast<std::int64_t>(png->size()), true, "logo", *png}};
  const QImage image = paperImage(pages(m), 1);
  image.save(QString::fromStdString((test::testOutputDir() / "print-page-picture.png").string()));
  // The limits start inside out, so the first blue pixel sets all four. If there is none, the
  // width comes out as -612 and the checks fail.
  int left = 612, right = -1, top = 792, bottom = -1;
  for (int y = 0; y < 792; ++y) {
    for (int x = 0; x < 612; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Red and green must be low as well, because white paper has full blue too.
      if (c.blue() > 200 && c.red() < 60 && c.green() < 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  // Both ends are part of the picture, hence the + 1: columns 54 to 253 are 200 pixels.
  EXPECT_NEAR(right - left + 1, 200, 1);
  EXPECT_NEAR(bottom - top + 1, 100, 1);
  EXPECT_EQ(left, 54);
}

TEST_F(PrintPagesViewTests, PagesAreBlackOnWhiteUnderADarkPalette) {
  // The palette belongs to the whole application, so it is put back after drawing for the tests
  // that run later.
  const QPalette saved = QGuiApplication::palette();
  // Qt works out the other colours from these two, button and window. A dark window gives light
  // text, which would be hard to see on white paper.
  QPalette dark(QColor(230, 230, 230), QColor(30, 30, 30));
  QGuiApplication::setPalette(dark);
  const PrintPagesView view = pages(message("Dark", "Some words on the page."));
  QImage image(612, 792, QImage::Format_RGB32);
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  image.fill(Qt::red);
  {
    // The inner block ends the painter before the image is saved and read.
    QPainter painter(&image);
    view.draw(painter, QRectF(0, 0, 612, 792));
  }
  QGuiApplication::setPalette(saved);
  image.save(QString::fromStdString((test::testOutputDir() / "print-page-dark-palette.png").string()));
  // This pixel lies in the margin, where no text is drawn, so it shows that the paper itself is
  // painted white.
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
  int darkest = 255;
  int reddish = 0;
  // The top of the body, where the title stands: y from 54 and the full width of the column, 54 to
  // 558.
  for (int y = 54; y < 120; ++y) {
    for (int x = 54; x < 558; ++x) {
      const QColor c = image.pixelColor(x, y);
      darkest = std::min(darkest, c.lightness());
      // Black, white and the greys between them have equal red and green, so a clear surplus of
      // red can only be the fill showing through.
      if (c.red() > c.green() + 40) ++reddish;
    }
  }
  EXPECT_LT(darkest, 60);  // the title is dark text
  EXPECT_EQ(reddish, 0);   // the whole page was painted
}

}  // namespace
}  // namespace letterwise
