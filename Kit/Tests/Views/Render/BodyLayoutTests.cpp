/*
 * Lays styled text out in a real QTextDocument and checks the lines that Qt produces. The text
 * comes from MessageRenderer for HTML, or is put together by hand for pictures, and Laid loads it
 * through StyledTextDocument at a fixed width. Tests look words up as UTF-16 indexes in the styled
 * text; the adapter turns an index into a document position, and the block and line at that
 * position give the geometry. Some tests run for both the screen and a 72 dpi device, because font
 * measurements depend on resolution, and one draws into an image and reads its pixels.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestOutput.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class BodyLayoutTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// A picture at 72 dpi, where a point is a device pixel, as the PDFs are laid out.
QImage paper(int width, int height) {
  // Qt stores resolution in dots per metre: 72 / 0.0254 is 2834.6, rounded to 2835.
  QImage image(width, height, QImage::Format_ARGB32);
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  image.fill(Qt::white);
  return image;
}

// A laid-out document with its adapter. The QTextLine values it hands out are handles into its
// layout, so it must outlive them.
struct Laid {
  // Declared before the adapter, which holds on to it from construction: members are built in this
  // order and destroyed in reverse.
  QTextDocument document;
  StyledTextDocument adapter{document};

  Laid(const StyledText& text, double width, QPaintDevice* device = nullptr) {
    // Set before the text, so that lines are measured at this device's resolution; null leaves Qt
    // to the screen's. The layout keeps the pointer, so the device must outlive this object.
    document.documentLayout()->setPaintDevice(device);
    adapter.setText(text);
    document.setTextWidth(width);
    // The result is not needed: asking for the size makes Qt finish its lazy layout, without which
    // a block might have no lines to look up yet.
    document.size();
  }

  // The line that holds a code unit of the record, with its block's place in the document.
  std::pair<QTextLine, QRectF> lineOf(std::size_t index) const {
    const int position = adapter.position(index);
    const QTextBlock block = document.findBlock(position);
    // A block's layout counts positions from the block's own start, so the block's position is
    // taken off. The line's coordinates are relative to the block too, which is why its rectangle
    // in the document is returned along with it.
    return {block.layout()->lineForTextPosition(position - block.position()),
            document.documentLayout()->blockBoundingRect(block)};
  }
  // The left edge of a code unit in document coordinates: the block's left plus the cursor's
  // offset within the line.
  double x(std::size_t index) const {
    const auto [line, block] = lineOf(index);
    return block.left() +
           line.cursorToX(adapter.position(index) - document.findBlock(adapter.position(index)).position());
  }
};

// The index counts UTF-16 code units, as the adapter expects. A miss records a failure but does
// not end the test, and npos goes back to the caller.
std::size_t find(const StyledText& text, std::string_view needle) {
  const std::size_t at = text.string().find(utf8ToUtf16(needle));
  EXPECT_NE(at, std::u16string::npos) << needle;
  return at;
}

ParsedMessage htmlMessage(std::string html) {
  ParsedMessage message;
  message.html = std::move(html);
  return message;
}

// A list item's text and the lines it wraps onto share one column, at any depth of list and
// quote.
TEST_F(BodyLayoutTests, ListItemsWrapUnderTheirFirstLinesText) {
  const std::string words =
      "first words of an item long enough to wrap onto a second line and a third, so the column of each line shows";
  struct Case {
    const char* name;
    std::string html;
  };
  const Case cases[] = {
      {"list item", "<ul><li>" + words + "</li></ul>"},
      {"nested list item", "<ul><li>outer<ul><li>" + words + "</li></ul></li></ul>"},
      {"quoted list item", "<blockquote><ol><li>" + words + "</li></ol></blockquote>"},
      {"quoted nested list item",
       "<blockquote><blockquote><ul><li>a<ul><li>" + words + "</li></ul></li></ul></blockquote></blockquote>"},
  };
  // Only its resolution matters, as nothing is painted on it, so ten pixels square will do. It
  // lives outside the loops because each Laid keeps a pointer to it.
  QImage printed = paper(10, 10);
  for (const auto& c : cases) {
    // The casts give both entries one type, which the braced list needs for its element type to be
    // deduced.
    for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&printed)}) {
      SCOPED_TRACE(std::string(c.name) + (device ? ", 72 dpi" : ", screen"));
      const StyledText text = MessageRenderer().bodyAttributedString(htmlMessage(c.html), BodyView::formatted);
      const Laid laid(text, 300, device);
      const std::size_t first = find(text, "first");
      const ParagraphStyle* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, first);
      ASSERT_NE(style, nullptr);
      // The first line starts further left to leave room for the marker. Without this difference,
      // the checks below would not show that wrapped lines clear the marker.
      ASSERT_GT(style->headIndent, style->firstLineHeadIndent);
      const auto [firstLine, block] = laid.lineOf(first);
      const QTextLine next =
          laid.document.findBlock(laid.adapter.position(first)).layout()->lineAt(firstLine.lineNumber() + 1);
      // Asking for a line past the last gives an invalid one, so this also proves that the item
      // did wrap.
      ASSERT_TRUE(next.isValid());
      EXPECT_NEAR(laid.x(first), block.left() + next.x(), 0.5);
      // This compares a position in the document with the style's indent, so it also fails if the
      // document or an enclosing list or quote adds a margin of its own.
      EXPECT_NEAR(laid.x(first), style->headIndent, 0.5);
    }
  }
}

// Builds "words, picture, after" as one paragraph. The bitmap is only 4 by 2 pixels; the picture's
// width and height set the size it takes up in the line.
StyledText textThenPicture(std::string_view words, double width, double height) {
  StyledText text(std::string(words), {{TextKey::font, Font::system(13)}});
  text.append(StyledText::picture(Picture{Bitmap::filled(4, 2, 0xff3366cc), width, height}, {}));
  text.append(StyledText(" after\n", {{TextKey::font, Font::system(13)}}));
  // Applied last, so that it covers the appended runs as well as the first.
  text.setAttribute(TextKey::paragraphStyle, ParagraphStyle{});
  return text;
}

// A picture keeps its own line's height: the text before it keeps a text line's height whether
// the picture wraps past it or not, and nothing is added below an overlong picture.
TEST_F(BodyLayoutTests, APictureThatWrapsLeavesTheLineBeforeItAlone) {
  struct Case {
    const char* name;
    double width;
    bool besideText;
  };
  const Case cases[] = {
      {"fits beside the text", 120, true},
      {"wraps after the text", 280, false},
      {"wider than the line", 560, false},
  };
  QImage printed = paper(10, 10);
  const StyledText plain("Words before the picture after\n",
                         {{TextKey::font, Font::system(13)}, {TextKey::paragraphStyle, ParagraphStyle{}}});
  for (const auto& c : cases) {
    for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&printed)}) {
      SCOPED_TRACE(std::string(c.name) + (device ? ", 72 dpi" : ", screen"));
      // The yardstick: the same font on the same device, without a picture. Only the number is
      // kept, since the temporary Laid and its lines are gone after this statement.
      const double textHeight = Laid(plain, 400, device).lineOf(0).first.height();
      const StyledText text = textThenPicture("Words before the picture ", c.width, 140);
      const Laid laid(text, 400, device);
      // U+FFFC, the object replacement character, holds the picture's place in the text.
      const std::size_t picture = find(text, "\uFFFC");
      const auto [before, block] = laid.lineOf(0);
      const auto [pictureLine, pictureBlock] = laid.lineOf(picture);
      if (c.besideText) {
        EXPECT_EQ(before.lineNumber(), pictureLine.lineNumber());
      } else {
        EXPECT_EQ(pictureLine.lineNumber(), before.lineNumber() + 1);
        EXPECT_NEAR(before.height(), textHeight, 0.5);
        EXPECT_NEAR(pictureLine.y(), before.y() + before.height(), 0.5);
      }
      // The picture stands on the baseline.
      EXPECT_NEAR(pictureLine.ascent(), 140, 0.5);
      // The picture must add no space under its baseline: a descent that grew with its 140 points
      // would far exceed a text line's height.
      EXPECT_LT(pictureLine.descent(), textHeight);
      // The words after the picture stay on its line, or the line after it, never further.
      const auto [after, afterBlock] = laid.lineOf(find(text, "after"));
      EXPECT_LE(after.lineNumber(), pictureLine.lineNumber() + 1);
    }
  }
}

// What the document draws: the picture whole, sitting on its line's baseline, and the line of
// text above it with no gap.
TEST_F(BodyLayoutTests, APictureIsDrawnWholeOnItsLine) {
  const StyledText text = textThenPicture("Words before the picture ", 280, 140);
  QImage image = paper(400, 220);
  const Laid laid(text, 400, &image);
  {
    QPainter painter(&image);
    QAbstractTextDocumentLayout::PaintContext context;
    laid.document.documentLayout()->draw(&painter, context);
  }
  image.save(QString::fromStdString((test::testOutputDir() / "body-picture-after-text.png").string()));
  const auto [line, block] = laid.lineOf(find(text, "\uFFFC"));
  // Top of the block plus the line's y and ascent gives the baseline, and the picture rises 140
  // from there. At 72 dpi these points are also pixels of the image.
  const double top = block.top() + line.y() + line.ascent() - 140;
  const QColor blue(0x33, 0x66, 0xcc);
  // The picture starts at the left edge of its line and is 280 wide. The samples are its middle
  // just inside the top, then a point two pixels in from the lower right corner; the third, just
  // above the top, must not be blue.
  EXPECT_EQ(image.pixelColor(140, int(top) + 2), blue);
  EXPECT_EQ(image.pixelColor(278, int(top + 138)), blue);
  EXPECT_NE(image.pixelColor(140, int(top) - 2), blue);
  const auto [before, beforeBlock] = laid.lineOf(0);
  EXPECT_NEAR(top, beforeBlock.top() + before.y() + before.height(), 0.5);
}

// Picture descriptions laid out by Qt: whatever a description holds, the window's lines hold
// no raw direction, invisible or control character.
TEST_F(BodyLayoutTests, DescriptionsReachTheLayoutLabelled) {
  // Each entry mixes ordinary letters with characters that must not reach the screen raw. They go
  // into attributes quoted with apostrophes, so an entry must not contain one.
  const std::vector<std::string> alts{
      "invoice\u202Egpj.exe",         "a\u202Ab\u202Bc\u202Cd",       "\u2066e\u2067f\u2068g\u2069h",
      "i\u200Ej\u200Fk\u061C",        "pay\u200Bpal\u2060\uFE0F",      "one\ntwo\u2028three\u2029four",
      "esc\x1B[31mred\x07\xC2\x85x",
  };
  std::string html;
  // Every description is tried on three kinds of source: a content id the message has no part for,
  // a web address, and inline data.
  for (std::size_t i = 0; i < alts.size(); ++i) {
    html += "<p><img src='cid:absent" + std::to_string(i) + "' alt='" + alts[i] + "'></p>";
    html += "<p><img src='https://t.test/" + std::to_string(i) + ".png' alt='" + alts[i] + "'></p>";
    html += "<p><img src='data:image/png;base64,AAAA' alt='" + alts[i] + "'></p>";
  }
  const StyledText text = MessageRenderer().bodyAttributedString(htmlMessage(html), BodyView::formatted);
  const Laid laid(text, 1200);
  // Tab is the one control character let through. Line and paragraph separators are refused as
  // well, so a description cannot force a line break inside its block.
  const auto raw = [](char16_t c) {
    return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C || c == 0x200B ||
           c == 0x2060 || c == 0xFE0F || c == 0x2028 || c == 0x2029;
  };
  int descriptions = 0;
  for (QTextBlock block = laid.document.begin(); block.isValid(); block = block.next()) {
    // What each laid-out line draws.
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const QString shown = block.text().mid(line.textStart(), line.textLength());
      for (QChar c : shown) EXPECT_FALSE(raw(c.unicode())) << shown.toStdString();
      // Counted line by line, so a label that broke inside "[image" would be missed; the page
      // width of 1200 gives the labels room.
      descriptions += static_cast<int>(shown.count("[image"));
    }
  }
  // Seven descriptions on three sources make 21. Without this count the loop would also pass if
  // the pictures had left no text at all.
  EXPECT_EQ(descriptions, static_cast<int>(3 * alts.size()));
}

}  // namespace
}  // namespace letterwise
