/*
 * A message view is driven through its public calls and watched through two callbacks: one counts
 * how often a new text is set, the other records changes of the inspector card. Comparing those
 * records before and after a call shows whether it rendered again, reused what was there or told
 * its owner. Other tests read the laid-out document or grabbed pixels, for which pending Qt events
 * must be processed first. All of them share one parsed sample message, which is loaded on first
 * use and never changed.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <cmath>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "Support/TestOutput.hpp"
#include "Support/TestPaths.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// A base class rather than a member, because bases are constructed before members: the application
// has to exist before Fixture's view, which is a widget.
struct WidgetApplication {
  WidgetApplication() { test::ensureWidgetApplication(); }
};

// Loading parses and analyses the sample with a script engine, so it happens once, on the first
// call. The engine is released when loading ends; the const result is shared by the tests that
// follow.
const std::shared_ptr<const LoadedMessage>& phishing() {
  static const auto loaded = [] {
    auto engine = Engines::make("jsc");
    return std::make_shared<const LoadedMessage>(MessageLoader::load(test::sourceDir() / "samples" / "phishing.eml",
                                                                     *engine, MessageLoader::Limit::preview(),
                                                                     AnalysisLimits::preview));
  }();
  return loaded;
}

InspectorSections allSections() {
  InspectorSections all;
  for (InspectorSection section : allCases<InspectorSection>()) all.insert(section);
  return all;
}

// The callbacks are attached after the view is built, so the counters record only what happens
// from then on. They capture this, which means a Fixture must stay where it was created.
struct Fixture : WidgetApplication {
  explicit Fixture(int width = 720, int height = 540) {
    view.resize(width, height);
    view.didSetText = [this](StyledTextDocument& document) {
      ++textsSet;
      lastLength = document.text().length();
    };
    view.onCardChange = [this](InspectorCard card) { cardChanges.push_back(card); };
    view.show();
    QApplication::processEvents();
  }

  QScrollBar* bar() const { return view.textView()->verticalScrollBar(); }
  // Scrolled into the text, far enough that a jump to the top would show.
  void scrollDown() {
    QApplication::processEvents();
    // Asserts that there is enough text to scroll; otherwise the bar would clamp 150 to its
    // maximum and a later comparison would mean nothing. ASSERT macros need a function that
    // returns void.
    ASSERT_GT(bar()->maximum(), 150);
    bar()->setValue(150);
  }

  MessagePreviewView view{MessageRenderer{}};
  int textsSet = 0;
  std::size_t lastLength = 0;
  std::vector<InspectorCard> cardChanges;
};

// A column of 720 in a view of 1000 leaves (1000 - 720) / 2 = 140 on each side. At 700 wide the
// same sum is negative, so the margin rests at its minimum of 28. Resizing alone must update the
// insets, with no new call to setReadingColumn.
TEST(MessagePreviewViewTests, AReadingColumnCentresTheText) {
  Fixture f(1000, 400);
  EXPECT_EQ(f.view.textView()->adapter().insets(), (EdgeInsets{16, 18, 16, 18}));
  f.view.setReadingColumn(MessagePreviewView::ReadingColumn{720, 28});
  EXPECT_EQ(f.view.columnMargin(), 140);
  EXPECT_EQ(f.view.textView()->adapter().insets().left, 140);
  f.view.resize(700, 400);
  EXPECT_EQ(f.view.textView()->adapter().insets().left, 28);
  EXPECT_EQ(f.view.textView()->adapter().insets().right, 28);
}

// In a view 100 wide the panel keeps its minimum of 120 and runs past the right edge, but its left
// edge stays at 18 + 6 = 24 and is not centred to a negative position. At 2000 it stops growing at
// 560.
TEST(MessagePreviewViewTests, TheProblemPanelStaysBetween120And560Wide) {
  Fixture f(100, 400);
  const UserMessage problem(MessageProblem(MessageProblem::Kind::damaged, "Unreadable."));
  f.view.showProblem(problem);
  EXPECT_EQ(f.view.problemView()->width(), 120);
  EXPECT_EQ(f.view.problemView()->y(), 24);
  EXPECT_EQ(f.view.problemView()->x(), 18 + 6);
  f.view.resize(2000, 400);
  EXPECT_EQ(f.view.problemView()->width(), 560);
  EXPECT_EQ(f.view.problemView()->y(), 24);

  EXPECT_FALSE(f.view.shownMessage());
  EXPECT_FALSE(f.view.offersBodyViews());
  EXPECT_EQ(f.view.accessibleName().toStdString(), problem.headline);
  // Showing a problem sets the text exactly once, to an empty one, so that nothing of an earlier
  // message remains behind the panel.
  EXPECT_EQ(f.textsSet, 1);
  EXPECT_EQ(f.lastLength, 0u);
  EXPECT_TRUE(f.view.textView()->isHidden());

  // Showing a message must undo each part of the problem state: the panel hides, the text returns
  // and the accessible name changes from the headline to the subject.
  f.view.showMessageOnly(phishing()->message);
  EXPECT_TRUE(f.view.problemView()->isHidden());
  EXPECT_FALSE(f.view.textView()->isHidden());
  EXPECT_EQ(f.view.accessibleName().toStdString(),
            "Message: " + MessageRenderer::singleLine(phishing()->message.subject));
}

// Showing Details makes the panel as tall as what it now holds: nothing squashed, nothing cut.
TEST(MessagePreviewViewTests, TheProblemPanelGrowsAndShrinksWithItsDetails) {
  Fixture f(720, 540);
  UserMessage problem(
      MessageProblem(MessageProblem::Kind::cannotOpen,
                     "The file “a.eml” couldn’t be opened: EACCES (13). A long line of details that the "
                     "panel has to wrap, so that it needs more than one line of its own at this width."));
  f.view.showProblem(problem);
  ProblemView* panel = f.view.problemView();
  // Read before any events are processed, so the comparison with contentsHeight() below also shows
  // that showProblem gives the panel its final height at once.
  const int closed = panel->height();
  // Processes events first, so that the layout has taken in the last click, then asks it what
  // height it needs at the present width. Call it before reading the panel's own height.
  auto contentsHeight = [&] {
    QApplication::processEvents();
    return panel->layout()->heightForWidth(panel->width());
  };
  EXPECT_EQ(closed, contentsHeight());

  panel->detailsButton()->click();
  const int open = contentsHeight();
  EXPECT_EQ(panel->height(), open);
  // The growth must exceed the height of the details text alone, since the layout also puts space
  // around it.
  EXPECT_GT(open, closed + panel->details()->heightForWidth(panel->width()));
  EXPECT_LE(panel->details()->geometry().bottom(), panel->height());
  EXPECT_EQ(panel->details()->height(), panel->details()->heightForWidth(panel->width()));
  EXPECT_EQ(panel->reason()->height(), panel->reason()->heightForWidth(panel->width()));
  EXPECT_EQ(panel->detailsButton()->height(), panel->detailsButton()->sizeHint().height());
  const QImage picture = f.view.grab().toImage();
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "problem-view-details.png").string())));

  panel->detailsButton()->click();
  EXPECT_EQ(contentsHeight(), closed);
  EXPECT_EQ(panel->height(), closed);
}

TEST(MessagePreviewViewTests, TheCardFoldsInPlaceAndTellsItsOwnerOnce) {
  ASSERT_TRUE(phishing()->analysis);
  Fixture f(720, 200);
  // A fixed card cannot be folded: toggling it neither sets a text nor calls back.
  f.view.show(phishing(), allSections(), InspectorCard::fixed);
  const int before = f.textsSet;
  f.view.toggleCard();
  EXPECT_EQ(f.textsSet, before);
  EXPECT_TRUE(f.cardChanges.empty());

  f.view.show(phishing(), allSections(), InspectorCard::collapsed);
  // Scrolling away from the top first is what makes the next check meaningful, because a rendering
  // that lost its place would end at 0, not at 150.
  f.scrollDown();
  f.view.toggleCard();
  EXPECT_EQ(f.view.card(), InspectorCard::expanded);
  EXPECT_EQ(f.bar()->value(), 150);
  // A single entry also proves that the two calls to show(), which set the card to fixed and then
  // to collapsed, were not reported. Only a toggle counts as news to the owner.
  EXPECT_EQ(f.cardChanges, std::vector<InspectorCard>{InspectorCard::expanded});

  // No card state given: the current one stays.
  f.view.show(phishing(), {}, std::nullopt);
  EXPECT_EQ(f.view.card(), InspectorCard::expanded);
}

// The baseline is taken after show(). Each ++count expects exactly one more rendering, and each
// plain count expects none. Setting the same card state or body view again costs nothing, whereas
// setExpanded renders even when the set is equal to the current one.
TEST(MessagePreviewViewTests, OnlyChangesRenderAgainExceptTheExpandedSet) {
  Fixture f;
  f.view.show(phishing(), {InspectorSection::sender}, InspectorCard::collapsed);
  int count = f.textsSet;
  f.view.setCard(InspectorCard::collapsed);
  EXPECT_EQ(f.textsSet, count);
  f.view.setExpanded({InspectorSection::sender});
  EXPECT_EQ(f.textsSet, ++count);
  f.view.setBodyView(BodyView::formatted);  // the view it already has
  EXPECT_EQ(f.textsSet, count);
  f.view.toggle(InspectorSection::links);
  EXPECT_EQ(f.view.expanded(), (InspectorSections{InspectorSection::sender, InspectorSection::links}));
  EXPECT_EQ(f.textsSet, ++count);
  EXPECT_TRUE(f.cardChanges.empty());
}

// Changing the body gives a different text, for which the old position has no meaning, so the
// scroll bar returns to 0. This differs from folding the card or a section, where the place is
// kept.
TEST(MessagePreviewViewTests, ANewBodyStartsAtTheTopAndTheTopStaysTheTop) {
  Fixture f(720, 200);
  f.view.show(phishing(), allSections(), InspectorCard::expanded);
  f.scrollDown();
  f.view.setBodyView(BodyView::plainText);
  EXPECT_EQ(f.bar()->value(), 0);
  // At the top, growing or shrinking text and a changing column keep it there.
  f.view.toggle(InspectorSection::headers);
  f.view.setReadingColumn(MessagePreviewView::ReadingColumn{600, 28});
  f.view.resize(900, 260);
  QApplication::processEvents();
  EXPECT_EQ(f.bar()->value(), 0);

  f.view.setBodyView(BodyView::formatted);
  f.view.showFailure("The preview stopped.");
  EXPECT_FALSE(f.view.shownMessage());
  EXPECT_EQ(f.view.textView()->styledText().plainText(), "The preview stopped.");
}

TEST(MessagePreviewViewTests, TheFittingHeightIsTheTextWithItsInsets) {
  Fixture f;
  f.view.showMessageOnly(phishing()->message);
  QTextDocument* document = f.view.textView()->document();
  // Blocks are measured in document coordinates, which already include the top inset: the first
  // starts at 16. Adding the bottom inset of 16 to the last block's end and rounding up gives a
  // height that cuts off no fraction of a line.
  const int fitting = f.view.fittingDocumentHeight();
  const QRectF last = document->documentLayout()->blockBoundingRect(document->lastBlock());
  const QRectF first = document->documentLayout()->blockBoundingRect(document->firstBlock());
  EXPECT_EQ(first.top(), 16);
  EXPECT_EQ(fitting, static_cast<int>(std::ceil(last.bottom() + 16)));
}

TEST(MessagePreviewViewTests, ADarkPaletteRecoloursWithoutRenderingAgain) {
  Fixture f;
  f.view.show(phishing(), {}, InspectorCard::expanded);
  const int count = f.textsSet;
  QPalette dark = f.view.palette();
  dark.setColor(QPalette::Window, QColor(40, 40, 40));
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  f.view.setPalette(dark);
  QApplication::processEvents();
  // No new text was set, so the colours checked below must have been changed within the existing
  // document. That works because each run carries its colour token as a property, beside the
  // actual colour.
  EXPECT_EQ(f.textsSet, count);
  // Every run of label text takes the dark palette's text colour.
  const QTextDocument* document = f.view.textView()->document();
  int labelRuns = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      // Runs with another token, or with an alpha other than 1, have a different colour and are
      // passed over. A property that was never set reads as 0, so the alpha check also drops runs
      // without one.
      if (format.intProperty(StyledTextDocument::foregroundTokenProperty) != static_cast<int>(ColorToken::label) ||
          format.doubleProperty(StyledTextDocument::foregroundAlphaProperty) != 1)
        continue;
      ++labelRuns;
      EXPECT_EQ(format.foreground().color(), QColor(230, 230, 230));
    }
  }
  // Without this the test would pass if the loop found no label text at all.
  EXPECT_GT(labelRuns, 0);
}

TEST(MessagePreviewViewTests, TheRuleEndsAtTheRightInsetAndTheCardHasAVisibleGround) {
  Fixture f(720, 540);
  f.view.show(phishing(), {}, InspectorCard::expanded);
  QApplication::processEvents();
  QWidget* viewport = f.view.textView()->viewport();
  const QImage picture = viewport->grab().toImage();
  const QRgb base = f.view.textView()->palette().color(QPalette::Base).rgb();
  // The header block's rule must not run on into the inset: nothing is drawn there.
  const int inset = static_cast<int>(MessagePreviewView::horizontalInset);
  // Counts the pixels in the rightmost strip, as wide as the inset, that differ from the base
  // colour. The strip is measured from the picture's own width, so a scroll bar beside the
  // viewport does not shift it.
  int drawn = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = picture.width() - inset; x < picture.width(); ++x) drawn += picture.pixel(x, y) != base;
  EXPECT_EQ(drawn, 0);

  // Inside the card's box, in its padding: a light grey, plainly not the text's ground.
  const QTextDocument* document = f.view.textView()->document();
  const QTextFrame* card = document->rootFrame()->childFrames().front();
  // The layout's function takes a non-const frame, although it only measures it here. The box is
  // in document coordinates, which match the picture because the view has not been scrolled.
  const QRectF box = document->documentLayout()->frameBoundingRect(const_cast<QTextFrame*>(card));
  const QColor ground = picture.pixelColor(static_cast<int>(box.left()) + 4, static_cast<int>(box.top()) + 4);
  EXPECT_LT(ground.red(), 245);
  EXPECT_GT(ground.red(), 200);
}

TEST(MessagePreviewViewTests, ThePhishingSampleWithItsInspector) {
  Fixture f(720, 540);
  f.view.show(phishing(), {}, InspectorCard::expanded);
  QApplication::processEvents();
  const StyledText& text = f.view.textView()->styledText();
  // Six headings, the boxed card with a warning box inside it, then the header block and body.
  std::set<std::string> headings;
  // The callback also visits stretches without the attribute, passing null for them. Collecting
  // the values in a set counts a heading once even when its toggle spans several runs.
  text.enumerate(InspectorKey::toggle, text.whole(), [&](const AttributeValue* value, TextRange) {
    if (value) headings.insert(std::get<std::string>(*value));
  });
  EXPECT_EQ(headings.size(), 6u);
  const QTextFrame* root = f.view.textView()->document()->rootFrame();
  // Must be an ASSERT, as calling front() on an empty list on the next line would be undefined.
  ASSERT_FALSE(root->childFrames().isEmpty());
  EXPECT_FALSE(root->childFrames().front()->childFrames().isEmpty());
  EXPECT_NE(text.plainText().find(phishing()->message.subject), std::string::npos);

  const QImage picture = f.view.grab().toImage();
  EXPECT_EQ(picture.size(), QSize(720, 540));
  EXPECT_TRUE(picture.save(QString::fromStdString((test::testOutputDir() / "message-preview-phishing.png").string())));
}

}  // namespace
}  // namespace letterwise
