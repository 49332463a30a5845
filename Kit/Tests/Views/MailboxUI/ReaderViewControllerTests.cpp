/*
 * Tests the reader pane with messages that are written to disk and loaded by the real loader, then
 * looks at the text document it shows. The main subject is the marking of search matches: show
 * marks at once, while a query changed later needs mark to update the text and renderStrip to
 * update the strip. The other tests cover the switch between formatted and plain text, with its
 * forced and remembered choices, and the card of a single message. The readers of one test share a
 * settings folder, which carries a choice from one to the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/SegmentedControl.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Forces the default body view, or nothing.
struct Forced : ManagedPreferenceReader {
  // Left empty, nothing is forced and the reader goes by the user's settings.
  std::optional<std::string> view;
  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view) const override {
    // Answers for this one key and ignores the second argument, so other preferences stay
    // unforced.
    if (!view || key != BodyViewPreference::defaultKey) return std::nullopt;
    return boost::json::value(boost::json::string(*view));
  }
};

// Holds the word three times, once in capitals, and has no HTML part, so there is nothing to
// switch between.
constexpr const char* plainMessage =
    "From: Ann <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Notes\r\n\r\n"
    "A zebra, a second zebra and a third ZEBRA.\r\n";
constexpr const char* htmlMessage =
    "From: Ann <ann@example.com>\r\nSubject: Notes\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=utf-8\r\n\r\n<p>One <b>zebra</b> here.</p>\r\n";

class ReaderViewControllerTests : public ::testing::Test {
 protected:
  ReaderViewControllerTests() {
    test::ensureWidgetApplication();
    // Fixed, so that the expected English texts do not depend on the machine.
    locale::setCurrent("en_US");
    engine_ = Engines::make("native");
  }

  // Each reader gets a new preference object over the same folder. A choice therefore reaches a
  // later reader only by way of the stored settings.
  std::unique_ptr<ReaderViewController> reader(std::optional<std::string> forced = std::nullopt) {
    auto managed = std::make_shared<Forced>();
    managed->view = std::move(forced);
    // The order matters to the tests: segment 0 is formatted and segment 1 is plain text.
    BodyViewPreference views(UserSettings("app.letterwise.test", folder_.path()), managed,
                             {BodyView::formatted, BodyView::plainText}, std::string("app.letterwise.test"));
    auto made = std::make_unique<ReaderViewController>(InspectorSections{}, views);
    made->resize(700, 600);
    return made;
  }

  // Writes the text to a file and loads that with the limits for previews. A second message in the
  // same test can take another name.
  std::shared_ptr<const LoadedMessage> load(const char* text, const std::string& name = "m.eml") {
    return std::make_shared<const LoadedMessage>(MessageLoader::load(
        folder_.write(name, text), *engine_, MessageLoader::Limit::preview(), AnalysisLimits::preview));
  }

  static StyledTextDocument& document(ReaderViewController& reader) {
    return reader.preview()->textView()->adapter();
  }
  // The marked runs' texts, and whether each is drawn in the find-highlight yellow.
  static std::vector<std::string> marked(ReaderViewController& reader, bool* allYellow = nullptr) {
    std::vector<std::string> texts;
    const QTextDocument& doc = document(reader).document();
    // Starts as true and stays so when nothing is marked, so the flag means something only
    // together with the returned texts.
    if (allYellow) *allYellow = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.hasProperty(ReaderViewController::mailboxMatchProperty())) continue;
        texts.push_back(it.fragment().text().toStdString());
        if (allYellow && format.background().color() != QColor(255, 255, 0)) *allYellow = false;
      }
    return texts;
  }

  test::TempDir folder_;
  std::unique_ptr<MessageParsing> engine_;
};

TEST_F(ReaderViewControllerTests, MatchesAreMarkedCountedAndToldInTheStrip) {
  auto pane = reader();
  EXPECT_TRUE(pane->matchStrip()->isHidden());  // blank
  EXPECT_EQ(pane->matchCount(), 0);

  // The space after the word is dropped for the search, and the strip quotes the word without it.
  // Case is ignored, which gives three matches.
  pane->show(load(plainMessage), "zebra ");
  EXPECT_EQ(pane->matchCount(), 3);
  EXPECT_FALSE(pane->matchStrip()->isHidden());
  EXPECT_EQ(pane->matchStrip()->text(), "3 matches for “zebra” in this message");
  bool yellow = false;
  EXPECT_EQ(marked(*pane, &yellow), (std::vector<std::string>{"zebra", "zebra", "ZEBRA"}));
  EXPECT_TRUE(yellow);
  EXPECT_TRUE(pane->bodySwitchRow()->isHidden());  // no HTML

  // A new query takes the old marks off first.
  pane->query = "second";
  pane->mark(document(*pane));
  pane->renderStrip();
  EXPECT_EQ(marked(*pane), std::vector<std::string>{"second"});
  EXPECT_EQ(pane->matchStrip()->text(), "1 match for “second” in this message");

  pane->query = "Bob Smith";
  pane->mark(document(*pane));
  pane->renderStrip();
  EXPECT_EQ(pane->matchStrip()->text(),
            "No matches for “Bob Smith” in this message — it matched elsewhere (sender, subject or recipients).");

  // A query of spaces counts as none, so the strip hides instead of telling of no matches.
  pane->query = "   ";
  pane->mark(document(*pane));
  pane->renderStrip();
  EXPECT_TRUE(pane->matchStrip()->isHidden());
}

TEST_F(ReaderViewControllerTests, AMarkTakenOffGivesTheTextBackItsOwnColours) {
  auto pane = reader();
  // The word stands inside a link, whose text has formatting of its own. Taking off the mark must
  // bring that back and not just reset the text to plain.
  pane->show(load("From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: text/html; charset=utf-8\r\n\r\n"
                  "<p>See <a href=\"https://example.com/\">the zebra page</a> now.</p>\r\n"),
             "");
  auto formatsOfZebra = [&] {
    std::vector<std::pair<QBrush, QBrush>> found;
    const QTextDocument& doc = document(*pane).document();
    const int at = doc.toRawText().indexOf("zebra");
    for (int i = at; i < at + 5; ++i) {
      QTextCursor cursor(const_cast<QTextDocument*>(&doc));
      // The cursor reports the format of the character before it, so the letter at i is read from
      // i + 1.
      cursor.setPosition(i + 1);
      found.emplace_back(cursor.charFormat().foreground(), cursor.charFormat().background());
    }
    return found;
  };
  const auto before = formatsOfZebra();
  pane->query = "zebra";
  pane->mark(document(*pane));
  ASSERT_EQ(pane->matchCount(), 1);
  // Makes sure that the mark really changed the brushes; otherwise their being equal again below
  // would show nothing.
  EXPECT_NE(formatsOfZebra(), before);
  pane->query = "";
  pane->mark(document(*pane));
  EXPECT_EQ(formatsOfZebra(), before);
  EXPECT_TRUE(marked(*pane).empty());
}

TEST_F(ReaderViewControllerTests, AProblemOrANoticeLeavesNothingMarked) {
  auto pane = reader();
  pane->show(load(plainMessage), "zebra");
  ASSERT_EQ(pane->matchCount(), 3);
  pane->showProblem(UserMessage(MessageProblem(MessageProblem::Kind::damaged, "broken")));
  EXPECT_FALSE(pane->showingMessage);
  EXPECT_EQ(pane->matchCount(), 0);
  EXPECT_TRUE(pane->matchStrip()->isHidden());

  // Shown again first, so there are matches for the notice to clear.
  pane->show(load(plainMessage), "zebra");
  pane->showNotice("Opening…");
  EXPECT_EQ(pane->matchCount(), 0);
  EXPECT_TRUE(pane->matchStrip()->isHidden());
}

TEST_F(ReaderViewControllerTests, TheSwitchShowsForHtmlAndAForcedOriginalOpensFormatted) {
  // The forced view is not among the two offered, so the reader falls back to formatted, the first
  // segment.
  auto pane = reader("original");
  pane->show(load(htmlMessage), "");
  EXPECT_FALSE(pane->bodySwitchRow()->isHidden());
  EXPECT_EQ(pane->preview()->bodyView(), BodyView::formatted);
  EXPECT_EQ(pane->bodySwitch()->selectedSegment(), 0);

  pane->query = "zebra";
  // Switching the view puts in a new text without the old marks. The reader marks it again by
  // itself, using the query set just above.
  pane->bodySwitchChanged(1);
  EXPECT_EQ(pane->preview()->bodyView(), BodyView::plainText);
  EXPECT_EQ(pane->matchCount(), 1);  // marked again in the new text
  // There are only segments 0 and 1. Any other index is ignored and the current view stays.
  pane->bodySwitchChanged(7);  // outside the offered views
  EXPECT_EQ(pane->preview()->bodyView(), BodyView::plainText);
}

TEST_F(ReaderViewControllerTests, TheLastChoiceOpensTheNextMessage) {
  auto pane = reader();
  pane->show(load(htmlMessage), "");
  pane->bodySwitchChanged(1);
  // A second reader, made after the choice, has to find it in the settings that the first one
  // left.
  auto next = reader();
  next->show(load(htmlMessage, "n.eml"), "");
  EXPECT_EQ(next->preview()->bodyView(), BodyView::plainText);
  EXPECT_EQ(next->bodySwitch()->selectedSegment(), 1);
}

TEST_F(ReaderViewControllerTests, ASingleMessageWindowHasTheFixedCard) {
  auto pane = reader();
  EXPECT_EQ(pane->preview()->readingColumn(), (MessagePreviewView::ReadingColumn{720, 28}));
  pane->show(load(plainMessage), "");
  EXPECT_EQ(pane->preview()->card(), InspectorCard::collapsed);
  // Has no effect on the message already shown. The card becomes fixed when the next one is shown.
  pane->isSingleMessage = true;
  pane->show(load(plainMessage), "");
  EXPECT_EQ(pane->preview()->card(), InspectorCard::fixed);
}

}  // namespace
}  // namespace letterwise
