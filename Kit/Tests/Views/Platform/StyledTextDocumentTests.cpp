/*
 * Checks how styled text is turned into a QTextDocument: where Qt puts the lines, how positions in
 * the two map onto each other, and which formats and colours arrive. Most tests build a StyledText
 * from paragraphs and hand it to an adapter around a document. Those that measure then force a
 * layout, usually by setting a width and asking for the size, and convert line and cursor
 * positions into document coordinates. The spacing and column tests run for the screen and for a
 * 72 dpi image, since both must come out the same.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include "LetterwiseKit/Links/LinkActions.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/StyledTextDocument.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class StyledTextDocumentTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
};

// The blocks go from the outermost box to the innermost: {card, warning} puts the warning inside
// the card.
ParagraphStyle spacing(double before, double after, std::vector<TextBlock> blocks = {}) {
  ParagraphStyle style;
  style.spacingBefore = before;
  style.spacingAfter = after;
  style.textBlocks = std::move(blocks);
  return style;
}

// The newline added at the end is a code unit like the others and counts in the indexes used
// below: "First" takes six units, not five.
StyledText paragraph(std::string_view text, const ParagraphStyle& style, Attributes extra = {}) {
  extra.set(TextKey::paragraphStyle, style);
  extra.set(TextKey::font, Font::system(13));
  return StyledText(std::string(text) + "\n", extra);
}

// The first line's top and the last line's bottom of a block, in document coordinates.
double lineTop(const QTextBlock& block) { return block.layout()->position().y() + block.layout()->lineAt(0).y(); }
// The block must be laid out already: without lines, lineCount() - 1 would ask for line -1.
double lineBottom(const QTextBlock& block) {
  const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
  return block.layout()->position().y() + last.y() + last.height();
}
double lineLeft(const QTextDocument& document, int position) {
  const QTextBlock block = document.findBlock(position);
  // Block layouts sit relative to their frame; the bounding rectangle adds the frames' offsets.
  const QRectF bounds = document.documentLayout()->blockBoundingRect(block);
  // Lines count characters from the start of their block, so the document position has to be made
  // relative for both calls.
  const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
  return bounds.left() + line.cursorToX(position - block.position());
}

TEST_F(StyledTextDocumentTests, SpacingAfterAndBeforeAddUpOnScreenAndOnPaper) {
  // The expected gap is 2 after the first plus 8 before the second, 10 in all. Left to itself,
  // Qt's layout would take the larger of two neighbouring margins, here 8.
  StyledText text = paragraph("First", spacing(0, 2));
  text.append(paragraph("Second", spacing(8, 0)));
  QImage paper(600, 800, QImage::Format_ARGB32);  // 72 dpi: a point is a device pixel
  // 2835 dots per metre times 0.0254 is 72.009, which is 72 dpi after rounding.
  paper.setDotsPerMeterX(2835);
  paper.setDotsPerMeterY(2835);
  for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&paper)}) {
    SCOPED_TRACE(device ? "72 dpi" : "screen");
    QTextDocument document;
    // A null device leaves the layout with the screen's resolution.
    document.documentLayout()->setPaintDevice(device);
    StyledTextDocument adapter(document);
    adapter.setText(text);
    document.setTextWidth(500);
    // Asking for the size makes the layout run to the end, so that both blocks have lines to
    // measure.
    document.size();
    const QTextBlock first = document.begin();
    EXPECT_NEAR(lineTop(first.next()) - lineBottom(first), 10, 0.01);
  }
}

// A window's document has its width before the text comes: a long text is laid out as far as
// it is shown or asked about, and the paragraphs laid out later stand where the earlier ones
// leave them.
TEST_F(StyledTextDocumentTests, ALongTextIsLaidOutAsFarAsAskedAndEvenlyThroughout) {
  StyledText text;
  for (int i = 0; i < 5000; ++i) text.append(paragraph("Paragraph " + std::to_string(i), spacing(8, 2)));
  QTextDocument document;
  document.setTextWidth(500);
  StyledTextDocument adapter(document);
  adapter.setText(text);
  EXPECT_GT(document.begin().layout()->lineCount(), 0);
  // Asking a block for its line count does not lay it out, so 0 shows that the layout has not come
  // this far.
  EXPECT_EQ(document.lastBlock().layout()->lineCount(), 0);

  // Asking for the last block's rectangle makes the layout catch up to the end. It has to come
  // before the loop, which reads lines from every block.
  const QRectF last = document.documentLayout()->blockBoundingRect(document.lastBlock());
  // Each newline ends a block and the last one opens no empty block after it, so 5000 paragraphs
  // give 5000 blocks.
  ASSERT_EQ(document.blockCount(), 5000);
  const double pitch = lineTop(document.begin().next()) - lineTop(document.begin());
  EXPECT_GT(pitch, 10);
  for (QTextBlock block = document.begin().next(); block.isValid(); block = block.next()) {
    // The gap is again 2 + 8 = 10. Checking both gap and pitch for each pair catches a jump where
    // one stretch of layout stopped and the next began.
    ASSERT_NEAR(lineTop(block) - lineBottom(block.previous()), 10, 0.01) << block.blockNumber();
    ASSERT_NEAR(lineTop(block) - lineTop(block.previous()), pitch, 0.01) << block.blockNumber();
  }
  // There are 4999 steps between 5000 blocks. The wider tolerance leaves room for small rounding
  // differences that add up over them.
  EXPECT_NEAR(last.top() - document.documentLayout()->blockBoundingRect(document.begin()).top(), 4999 * pitch, 0.5);
}

TEST_F(StyledTextDocumentTests, APointIsAPixel) {
  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(StyledText("Body", {{TextKey::font, Font::system(13)}}));
  const QTextFragment fragment = document.begin().begin().fragment();
  // The size must be set in pixels: for a font given in points, pixelSize() returns -1.
  EXPECT_EQ(fragment.charFormat().font().pixelSize(), 13);
  EXPECT_EQ(qtFont(TextStyle::title3).pixelSize(), 15);
  EXPECT_EQ(qtFont(TextStyle::callout).pixelSize(), 12);
  EXPECT_EQ(qtFont(Font::monospaced(11)).pixelSize(), 11);
  EXPECT_EQ(pointSize(TextStyle::small), 11);
}

TEST_F(StyledTextDocumentTests, PositionsMapBothWaysAroundNestedBoxes) {
  TextBlock card;
  card.border = EdgeInsets::all(1);
  card.borderColor = Color{ColorToken::separator};
  card.padding = EdgeInsets::all(6);
  TextBlock warning;
  warning.background = Color{ColorToken::runsCodeTint};
  warning.padding = {3, 6, 3, 6};
  // The second number is the left edge, here and in the padding; the sum at the end of the test
  // uses these 16 and 6.
  warning.margin = {3, 16, 0, 0};

  StyledText text = paragraph("Card title", spacing(0, 0, {card}));
  text.append(paragraph("Warning", spacing(0, 0, {card, warning})));
  text.append(paragraph("Card end", spacing(0, 0, {card})));
  text.append(paragraph("Body", spacing(0, 0)));
  StyledText pictured("Picture ", {{TextKey::font, Font::system(13)}});
  // The picture is checked like a letter in the loop below: the character standing for it in the
  // text must be the one found in the document.
  pictured.append(StyledText::picture(Picture{Bitmap::filled(2, 2, 0xff000000), 20, 20}, {}));
  pictured.append(StyledText(" after\n", {{TextKey::font, Font::system(13)}}));
  pictured.setAttribute(TextKey::paragraphStyle, spacing(0, 0));
  text.append(pictured);
  Attributes link{{LinkKey::mailboxLink, std::string("https://example.com/")}};
  text.append(paragraph("a link", spacing(0, 0), link));

  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(text);
  document.setTextWidth(500);
  document.size();

  const QString plain = document.toRawText();
  // Starting at -1 lets the first code unit stand at position 0 and still pass the test for rising
  // positions.
  int previous = -1;
  for (std::size_t i = 0; i < text.length(); ++i) {
    const int position = adapter.position(i);
    EXPECT_GT(position, previous) << i;
    previous = position;
    EXPECT_EQ(adapter.textIndex(position), i);
    // Newlines are not compared, because QTextDocument stores a paragraph end as a separator
    // character of its own, not as a newline.
    if (text.string()[i] != u'\n') {
      EXPECT_EQ(plain.at(position).unicode(), text.string()[i]) << i;
    }
  }
  // The index just past the text gives the last place a cursor can stand; characterCount()
  // includes the closing paragraph end.
  EXPECT_EQ(adapter.position(text.length()), document.characterCount() - 1);
  // The frames' own positions and the picture's strut belong to no code unit.
  int unmapped = 0;
  for (int position = 0; position < document.characterCount(); ++position)
    if (!adapter.textIndex(position)) ++unmapped;
  EXPECT_GT(unmapped, 0);

  // After the boxes, the link is still found through the map.
  const std::size_t linkStart = text.plainText().find("a link");
  // Goes two units into the link and through the map both ways. A map that forgot the positions
  // taken by frames would end up beside the link.
  const auto index = adapter.textIndex(adapter.position(linkStart + 2));
  ASSERT_TRUE(index);
  EXPECT_TRUE(LinkClick::at(adapter.text(), *index));

  // Three paragraphs in a row name the card, yet they share one frame, with one more inside it for
  // the warning.
  ASSERT_EQ(document.rootFrame()->childFrames().size(), 1);
  ASSERT_EQ(document.rootFrame()->childFrames()[0]->childFrames().size(), 1);
  // Padding beyond the even part goes into the paragraphs: the warning's text starts its
  // margin, its left padding and the card's border and padding in from the body's.
  const double body = lineLeft(document, adapter.position(text.plainText().find("Body")));
  const double warned = lineLeft(document, adapter.position(text.plainText().find("Warning")));
  // From the outside in: card border 1, card padding 6, warning margin 16 and warning left padding
  // 6, together 29.
  EXPECT_NEAR(warned - body, 1 + 6 + 16 + 6, 0.5);
}

// Where the first character after a tab and the first character of the next line are drawn, in
// document coordinates.
struct ColumnX {
  double afterTab;
  double wrapped;
};
// The line holding the character needs another line after it in the same block, since the second
// value is read from there. The document must be laid out before the call.
ColumnX columnX(const QTextDocument& document, const StyledTextDocument& adapter, std::size_t afterTab) {
  const int position = adapter.position(afterTab);
  const QTextBlock block = document.findBlock(position);
  const QRectF bounds = document.documentLayout()->blockBoundingRect(block);
  const QTextLine first = block.layout()->lineForTextPosition(position - block.position());
  const QTextLine next = block.layout()->lineAt(first.lineNumber() + 1);
  // The block's left edge is added to both, because the line gives x relative to the block's
  // layout.
  return {bounds.left() + first.cursorToX(position - block.position()), bounds.left() + next.x()};
}

// Long enough to wrap at the widths the two column tests set; both look at the line that follows
// the start of the value.
const std::string longValue =
    "from mail.example.org (mail.example.org [192.0.2.7]) by mx.example.com with ESMTPS id 4f2a for "
    "<someone@example.com>; Tue, 2 Jan 2024 10:00:00 +0000";

// A row's value and the lines it wraps onto share one column, however far the row is indented.
TEST_F(StyledTextDocumentTests, ARowsValueAndItsWrappedLinesShareOneColumn) {
  QImage paper(600, 800, QImage::Format_ARGB32);
  paper.setDotsPerMeterX(2835);
  paper.setDotsPerMeterY(2835);
  constexpr double tab = 110;
  for (double indent : {0.0, 16.0, 32.0}) {
    for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&paper)}) {
      SCOPED_TRACE(std::string(device ? "72 dpi, " : "screen, ") + "indent " + std::to_string(int(indent)));
      ParagraphStyle row;
      // All three are measured from the paragraph's own left edge, so the indent has to be added
      // to the head indent and the tab stop too. With an indent of 16 the column stands at 16 +
      // 110 = 126.
      row.firstLineHeadIndent = indent;
      row.headIndent = indent + tab;
      row.tabStop = indent + tab;
      const StyledText text = paragraph("Received:\t" + longValue, row);
      QTextDocument document;
      document.documentLayout()->setPaintDevice(device);
      StyledTextDocument adapter(document);
      adapter.setText(text);
      document.setTextWidth(400);
      document.size();
      // The first "from" is the start of the value, directly after the tab; the label before it
      // does not contain the word.
      const ColumnX x = columnX(document, adapter, text.plainText().find("from"));
      EXPECT_NEAR(x.afterTab, indent + tab, 0.5);
      EXPECT_NEAR(x.wrapped, indent + tab, 0.5);
    }
  }
}

// A name wider than its row's column sends the value to the next line, at the column, never
// to a default tab stop further right nor against the name; a name that fits keeps its value
// beside it. Measured where Qt put the text, on screen and on paper.
TEST_F(StyledTextDocumentTests, AValueAfterANameWiderThanItsColumnStartsTheNextLineAtTheColumn) {
  QImage paper(900, 800, QImage::Format_ARGB32);
  paper.setDotsPerMeterX(2835);
  paper.setDotsPerMeterY(2835);
  constexpr double indent = 32;
  constexpr double tab = 170;
  struct Case {
    const char* name;
    // Whether the value is expected on the line below the name instead of beside it.
    bool ownLine;
  };
  const Case cases[] = {
      {"To", false},
      {"Content-Transfer-Encoding", false},
      {"X-MS-Exchange-CrossTenant-FromEntityHeader", true},
      {"X-MS-Exchange-Transport-CrossTenantHeadersStamped", true},
      {"X-Microsoft-Antispam-Message-Info-Original", true},
  };
  for (const auto& c : cases) {
    for (QPaintDevice* device : {static_cast<QPaintDevice*>(nullptr), static_cast<QPaintDevice*>(&paper)}) {
      SCOPED_TRACE(std::string(device ? "72 dpi, " : "screen, ") + c.name);
      ParagraphStyle row;
      row.firstLineHeadIndent = indent;
      // The column stands at 32 + 170 = 202, which leaves a name and its colon 170 before the
      // value has to move down.
      row.headIndent = indent + tab;
      row.tabStop = indent + tab;
      // The tab belongs to the name's run, and the value follows in another font and size, so the
      // column must hold across a change of font within one paragraph.
      StyledText text(std::string(c.name) + ":\t", {{TextKey::font, Font::system(12)}, {TextKey::paragraphStyle, row}});
      text.append("Hosted " + longValue + "\n",
                  {{TextKey::font, Font::monospaced(11)}, {TextKey::paragraphStyle, row}});
      QTextDocument document;
      document.documentLayout()->setPaintDevice(device);
      StyledTextDocument adapter(document);
      adapter.setText(text);
      document.setTextWidth(800);
      document.size();

      const int value = adapter.position(text.plainText().find("Hosted"));
      // The cursor in front of the tab stands at the right edge of the colon, so the tab's
      // position serves as the end of the name.
      const int nameEnd = adapter.position(text.plainText().find('\t'));
      const QTextBlock block = document.findBlock(value);
      const QRectF bounds = document.documentLayout()->blockBoundingRect(block);
      const QTextLine valueLine = block.layout()->lineForTextPosition(value - block.position());
      const QTextLine nameLine = block.layout()->lineForTextPosition(nameEnd - block.position());
      const double valueX = bounds.left() + valueLine.cursorToX(value - block.position());
      const double nameRight = bounds.left() + nameLine.cursorToX(nameEnd - block.position());
      EXPECT_NEAR(valueX, indent + tab, 0.5);
      EXPECT_EQ(valueLine.lineNumber(), c.ownLine ? 1 : 0);
      if (!c.ownLine) {
        // The value may not touch a name that only just fits: at least 3 stay free between the
        // colon and the value.
        EXPECT_GE(valueX - nameRight, 3);
      }
      // The wrapped lines keep to the same column.
      const QTextLine next = block.layout()->lineAt(valueLine.lineNumber() + 1);
      ASSERT_TRUE(next.isValid());
      EXPECT_NEAR(bounds.left() + next.x(), indent + tab, 0.5);
    }
  }
}

// Runs that give the line breaker nothing to break at are cut into blocks, which keeps their
// layout fast; the code units keep their order and the map skips only the cuts.
TEST_F(StyledTextDocumentTests, LongUnbrokenRunsAreCutIntoBlocksThatTheMapSkips) {
  // Repeats whole units, which may be several bytes long, so that no UTF-8 sequence is split.
  auto repeated = [](std::string_view unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    int longestBlock;  // in code units; 0: not cut at all
  };
  // The limits count UTF-16 code units. 9000 letters need at least five blocks of 2000; 3000
  // letters of two units each make 6000 and need at least three. The pile of 700 marks may leave
  // 64 units plus the five of " tail" in one block, while the pile of 40 stays whole.
  const Case cases[] = {
      {"prose", repeated("words with spaces ", 400), 0},
      {"one letter", repeated("x", 9000), 2000},
      {"letters outside the first plane", repeated("\xF0\x9D\x90\x80", 3000), 2000},
      {"a pile of marks", "a" + repeated("\xCC\x81", 700) + " tail", 64 + 5},
      {"a short pile of marks", "a" + repeated("\xCC\x81", 40) + " tail", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StyledText text = paragraph("Before", spacing(0, 4));
    text.append(paragraph(c.text, spacing(6, 2)));
    text.append(paragraph("After", spacing(0, 0)));
    QTextDocument document;
    StyledTextDocument adapter(document);
    adapter.setText(text);
    document.setTextWidth(500);
    document.size();

    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      // length() includes the block's closing separator, which the limits do not count.
      longest = std::max(longest, block.length() - 1);
      const QString content = block.text();
      // A cut between the two halves of a surrogate pair would leave the next block starting with
      // the low half.
      EXPECT_FALSE(!content.isEmpty() && content.front().isLowSurrogate());
    }
    if (c.longestBlock == 0) {
      // The paragraph before, the one under test and the one after give three blocks when nothing
      // is cut.
      EXPECT_EQ(document.blockCount(), 3);
    } else {
      EXPECT_GT(document.blockCount(), 3);
      EXPECT_LE(longest, c.longestBlock);
    }
    // Every code unit keeps its own position, in order; what is left over are the cuts.
    const QString raw = document.toRawText();
    int previous = -1;
    int mapped = 0;
    for (std::size_t i = 0; i < text.length(); ++i) {
      const int position = adapter.position(i);
      ASSERT_GT(position, previous) << i;
      previous = position;
      ASSERT_EQ(adapter.textIndex(position), i);
      if (text.string()[i] != u'\n') {
        ASSERT_EQ(raw.at(position).unicode(), text.string()[i]) << i;
      }
      ++mapped;
    }
    // Each cut adds one block and one character that belongs to no code unit. A paragraph cut into
    // five makes seven blocks in all and four such characters.
    EXPECT_EQ(document.characterCount() - mapped, document.blockCount() - 3);
    // The cut paragraph keeps its spacing before and after, and nothing is added between
    // its blocks.
    const QTextBlock first = document.findBlock(adapter.position(7));
    // "Before" and its newline take indexes 0 to 6, so 7 starts the paragraph under test. "After"
    // and its newline take the last six units, so length() - 6 is its first letter.
    const QTextBlock after = document.findBlock(adapter.position(text.length() - 6));
    // The space between two paragraphs goes into the top margin of the lower one: 4 + 6 = 10 here,
    // and 2 + 0 = 2 for the last paragraph.
    EXPECT_DOUBLE_EQ(first.blockFormat().topMargin(), 10);
    EXPECT_DOUBLE_EQ(after.blockFormat().topMargin(), 2);
    // For a paragraph that was not cut, first.next() is already the last paragraph and the loop
    // does nothing.
    for (QTextBlock block = first.next(); block != after; block = block.next())
      EXPECT_DOUBLE_EQ(block.blockFormat().topMargin(), 0);
  }
}

TEST_F(StyledTextDocumentTests, CustomKeysCursorAndTokensBecomeUserProperties) {
  Attributes attributes{{LinkKey::mailboxLink, std::string("https://example.com/")},
                        {TextKey::cursor, Cursor::pointingHand},
                        {TextKey::foregroundColor, Color{ColorToken::link, 0.5}},
                        {"app.letterwise.mailbox-match", true}};
  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(StyledText("link", attributes));
  // A single run of text makes one fragment, and its character format has to carry all the
  // attributes at once.
  const QTextCharFormat format = document.begin().begin().fragment().charFormat();
  EXPECT_EQ(format.stringProperty(StyledTextDocument::customProperty(LinkKey::mailboxLink)), "https://example.com/");
  EXPECT_TRUE(format.boolProperty(StyledTextDocument::customProperty("app.letterwise.mailbox-match")));
  EXPECT_EQ(format.intProperty(StyledTextDocument::cursorProperty), static_cast<int>(Cursor::pointingHand));
  // The token is stored beside the colour because a resolved colour no longer tells which token it
  // came from.
  EXPECT_EQ(format.intProperty(StyledTextDocument::foregroundTokenProperty), static_cast<int>(ColorToken::link));
  // The link travels as a user property and not as a Qt anchor, so code that looks for anchors
  // will not find it.
  EXPECT_FALSE(format.isAnchor());
}

// The window colour is dark enough to count as the dark appearance. The colours differ from one
// another, so a token read from the wrong role shows up.
QPalette darkPalette() {
  QPalette palette;
  palette.setColor(QPalette::Window, QColor(40, 40, 40));
  palette.setColor(QPalette::Base, QColor(30, 30, 30));
  palette.setColor(QPalette::Text, QColor(230, 230, 230));
  palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  palette.setColor(QPalette::Link, QColor(90, 160, 255));
  return palette;
}

TEST_F(StyledTextDocumentTests, PalettesDecideTheAppearanceAndTokensFollowThem) {
  // No palette means the light appearance; the printed colours below are asked for in the same
  // way.
  EXPECT_EQ(appearanceOf(nullptr), Appearance::light);
  const QPalette dark = darkPalette();
  EXPECT_EQ(appearanceOf(&dark), Appearance::dark);
  QPalette light;
  light.setColor(QPalette::Window, QColor(236, 236, 236));
  EXPECT_EQ(appearanceOf(&light), Appearance::light);

  // These three tokens come straight from palette roles: Text, PlaceholderText and Base.
  EXPECT_EQ(qtColor(ColorToken::label, &dark), QColor(230, 230, 230));
  EXPECT_EQ(qtColor(ColorToken::secondaryLabel, &dark), QColor(150, 150, 150));
  EXPECT_EQ(qtColor(ColorToken::textBackground, &dark), QColor(30, 30, 30));
  // This red is none of the palette's colours. The palette only decides the appearance, which
  // picks between a dark value and the light one checked next.
  const QColor red = qtColor(ColorToken::runsCode, &dark);
  EXPECT_NEAR(red.redF(), 1.0, 0.01);
  EXPECT_NEAR(red.greenF(), 0.55, 0.01);
  EXPECT_NEAR(red.blueF(), 0.5, 0.01);
  const QColor printed = qtColor(ColorToken::runsCode, nullptr);
  EXPECT_NEAR(printed.redF(), 0.7, 0.01);
  EXPECT_NEAR(printed.greenF(), 0.11, 0.01);
  EXPECT_NEAR(qtColor(Color{ColorToken::runsCodeTint}, &dark).alphaF(), 0.12, 0.01);
  // A colour with its own alpha takes it in place of the token's; the faint labels take the
  // text colour's hue, so the card's ground (the quaternary label at 0.08) shows.
  EXPECT_NEAR(qtColor(Color{ColorToken::runsCodeTint, 0.5}, nullptr).alphaF(), 0.5, 0.01);
  EXPECT_EQ(qtColor(Color{ColorToken::quaternaryLabel, 0.08}, nullptr), QColor::fromRgbF(0, 0, 0, 0.08f));
  const QColor ground = qtColor(Color{ColorToken::quaternaryLabel, 0.08}, &dark);
  // rgb() leaves the alpha out, so this compares the colour alone and the next line checks the
  // 0.08.
  EXPECT_EQ(ground.rgb(), QColor(230, 230, 230).rgb());
  EXPECT_NEAR(ground.alphaF(), 0.08, 0.01);
}

TEST_F(StyledTextDocumentTests, RecolouringFollowsTheTokensWithoutBuildingAgain) {
  TextBlock box;
  box.background = Color{ColorToken::runsCodeTint};
  StyledText text = paragraph("Plain", spacing(0, 0));
  text.append(paragraph("Boxed", spacing(0, 0, {box}), {{TextKey::foregroundColor, Color{ColorToken::runsCode}}}));
  QTextDocument document;
  StyledTextDocument adapter(document);
  adapter.setText(text);
  const int characters = document.characterCount();
  const QTextBlock plain = document.begin();
  // Text without a colour of its own is given the label colour, and it must follow the palette as
  // well.
  EXPECT_EQ(plain.begin().fragment().charFormat().foreground().color(), qtColor(ColorToken::label, nullptr));

  const QPalette dark = darkPalette();
  adapter.recolor(&dark);
  // Recolouring may change formats only. With the characters left in place, the position map made
  // by setText still holds and is used below.
  EXPECT_EQ(document.characterCount(), characters);
  EXPECT_EQ(document.begin().begin().fragment().charFormat().foreground().color(), QColor(230, 230, 230));
  // "Plain" and its newline take six units, so index 6 is the first letter of "Boxed".
  const QTextBlock boxed = document.findBlock(adapter.position(6));
  // A green of 0.55 is the dark value of this token; the light one has 0.11.
  EXPECT_NEAR(boxed.begin().fragment().charFormat().foreground().color().greenF(), 0.55, 0.01);
  const QTextFrame* frame = document.rootFrame()->childFrames().at(0);
  // The box's background sits in the frame's format, not in the characters, so recolouring has to
  // reach the frames too.
  EXPECT_NEAR(frame->frameFormat().background().color().alphaF(), 0.12, 0.01);
}

}  // namespace
}  // namespace letterwise
