/*
 * Sends mouse events to an InspectorTextView and checks what a press, drag, release, hover or menu
 * does over each kind of text. Fixture fills the view with one text whose runs carry attributes
 * for headings, the card title and links, and records what the view's callbacks report. Tests name
 * a word, and Fixture turns it into a point by way of its index, document position and line
 * geometry, so no coordinates depend on the font. Headings act on the press, links on a release
 * over the same link, and the rest selects as text. Links have no owner until actOnLinks is
 * called.
 */
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextLayout>

#include "LetterwiseKit/Render/InspectorTextView.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

Attributes body() { return {{TextKey::font, Font::system(13)}}; }
// Takes the attributes by value and returns them changed, so calls can be nested to add one key
// each without altering the original.
Attributes with(Attributes attributes, std::string_view key, AttributeValue value) {
  attributes.set(key, std::move(value));
  return attributes;
}
Attributes linkTo(std::string address) {
  return with(with(body(), LinkKey::mailboxLink, std::move(address)), TextKey::cursor, Cursor::pointingHand);
}

// A base class, because bases are built before members: the application then exists by the time
// Fixture constructs its view.
struct WidgetApplication {
  WidgetApplication() { test::ensureWidgetApplication(); }
};

struct Fixture : WidgetApplication {
  Fixture() {
    StyledText text;
    text.append("Sender\n",
                with(with(body(), InspectorKey::toggle, std::string("sender")), TextKey::cursor, Cursor::pointingHand));
    text.append("Card title\n", with(body(), InspectorKey::cardToggle, true));
    // Marked as a heading, but with a name that matches no section, so it must behave as plain
    // text.
    text.append("Bogus heading\n", with(body(), InspectorKey::toggle, std::string("bogus")));
    text.append("Visit ", body());
    text.append("Example", linkTo("https://example.com/"));
    // A separate run with the same address, marked as a note. A click may end on it and still
    // count for the link, but its words are not part of the link's text.
    text.append(" (example.com)", with(linkTo("https://example.com/"), LinkKey::mailboxLinkNote, true));
    text.append(" then ", body());
    text.append("Other", linkTo("https://other.example/"));
    text.append("\n", body());
    text.append("Write to us\n", linkTo("MAILTO:someone@example.com"));
    text.append("Bad link\n", linkTo("javascript:alert(1)"));
    text.append("Plain text to select here\n", body());
    view.resize(600, 400);
    view.setStyledText(text);
    view.show();
    // Lets the pending show and resize events run, so that points are worked out from the final
    // layout.
    QApplication::processEvents();
    view.onToggle = [this](InspectorSection section) { toggled.push_back(section); };
    view.onToggleCard = [this] { ++cardToggles; };
  }

  // Gives the view an owner for its links. `canOpen` is captured by value because the function
  // outlives this call.
  void actOnLinks(bool canOpen = true) {
    view.linkActions =
        LinkActions{[this](const LinkClick& click) { opened.push_back(click); },
                    [this](const LinkClick& click) { copied.push_back(click); }, [canOpen] { return canOpen; }};
  }

  // A point on the code unit that starts `needle`, `dx` past its left edge, in the viewport.
  QPoint at(std::string_view needle, double dx = 2) {
    // This finds the first match, as a byte offset that is then used as a code unit index. The two
    // agree only while the fixture's text up to there is ASCII, so keep it so when adding lines.
    const std::size_t index = view.styledText().plainText().find(needle);
    EXPECT_NE(index, std::string::npos) << needle;
    return atIndex(index, dx);
  }
  // Document coordinates are used as viewport coordinates with no scroll offset taken off, so the
  // point is right only while the view is scrolled to the top.
  QPoint atIndex(std::size_t index, double dx) {
    QTextDocument* document = view.document();
    const int position = view.adapter().position(index);
    const QTextBlock block = document->findBlock(position);
    const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
    const QTextLine line = block.layout()->lineForTextPosition(position - block.position());
    return QPointF(origin.x() + line.cursorToX(position - block.position()) + dx,
                   origin.y() + line.y() + line.height() / 2)
        .toPoint();
  }
  // Just past the last glyph of the line that holds `needle`.
  QPoint pastLine(std::string_view needle, double dx) {
    const std::size_t index = view.styledText().plainText().find(needle);
    QTextDocument* document = view.document();
    const QTextBlock block = document->findBlock(view.adapter().position(index));
    const QPointF origin = document->documentLayout()->blockBoundingRect(block).topLeft();
    // Takes the first line of the paragraph, which holds the needle as long as the paragraph does
    // not wrap at the fixture's width.
    const QTextLine line = block.layout()->lineAt(0);
    // naturalTextRect covers only the glyphs, whereas the line itself runs on to the view's edge.
    return QPointF(origin.x() + line.naturalTextRect().right() + dx, origin.y() + line.y() + line.height() / 2)
        .toPoint();
  }

  void send(QEvent::Type type, QPoint point, Qt::MouseButtons buttons = Qt::LeftButton) {
    // As in real Qt events, a move names no button of its own and shows a held one in `buttons`,
    // while a release names the button but no longer lists it as held.
    QMouseEvent event(type, QPointF(point), view.viewport()->mapToGlobal(QPointF(point)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    // A scroll area receives its mouse events through the viewport. sendEvent returns after the
    // event is handled, so results can be checked straight away.
    QApplication::sendEvent(view.viewport(), &event);
  }
  void click(QPoint press, QPoint release) {
    send(QEvent::MouseButtonPress, press);
    send(QEvent::MouseButtonRelease, release, Qt::NoButton);
  }
  std::vector<QString> menuTitles(QPoint point) {
    std::vector<QString> titles;
    auto menu = view.menuAt(point);
    for (const QAction* action : menu->actions())
      if (!action->isSeparator()) titles.push_back(action->text());
    return titles;
  }

  InspectorTextView view;
  std::vector<InspectorSection> toggled;
  int cardToggles = 0;
  std::vector<LinkClick> opened;
  std::vector<LinkClick> copied;
};

TEST(InspectorTextViewTests, HeadingsAndTheCardTitleToggleOnPress) {
  Fixture f;
  EXPECT_EQ(f.view.section(f.at("Sender")), InspectorSection::sender);
  f.send(QEvent::MouseButtonPress, f.at("Sender"));
  // Qt sends this in place of a second press, so a view that handled presses alone would miss
  // every other quick click on a heading.
  f.send(QEvent::MouseButtonDblClick, f.at("Sender"));  // the second press of a double click
  EXPECT_EQ(f.toggled, (std::vector<InspectorSection>{InspectorSection::sender, InspectorSection::sender}));
  f.send(QEvent::MouseButtonPress, f.at("title"));
  EXPECT_EQ(f.cardToggles, 1);
  EXPECT_TRUE(f.view.isOnCardToggle(f.at("Card")));
  // A press that toggles must not also start a text selection.
  EXPECT_FALSE(f.view.textCursor().hasSelection());
}

TEST(InspectorTextViewTests, LinksClicksAndMenus) {
  struct Case {
    const char* name;
    bool actions;
    bool canOpen;
    std::string press;
    std::string release;
    std::vector<std::string> opened;  // link texts
    std::vector<QString> menu;        // over the pressed point; empty: the ordinary menu
  };
  // A click counts if press and release fall on the same link, even at different letters: "ample"
  // is found inside "Example", and the owner gets the whole text. With opening turned off, the
  // click still goes to the owner and only the menu loses its Open item. The address in capitals
  // shows that the scheme is matched without regard to case.
  const std::vector<Case> cases = {
      {"without link actions", false, true, "Example", "Example", {}, {}},
      {"a press and release on one link",
       true,
       true,
       "Example",
       "ample",
       {"Example"},
       {"Open Link in Browser…", "Copy Link Address"}},
      {"the note is the same link",
       true,
       true,
       "Example",
       "(example.com)",
       {"Example"},
       {"Open Link in Browser…", "Copy Link Address"}},
      {"released over plain text", true, true, "Example", "Visit", {}, {"Open Link in Browser…", "Copy Link Address"}},
      {"released over another link",
       true,
       true,
       "Example",
       "Other",
       {},
       {"Open Link in Browser…", "Copy Link Address"}},
      {"a rejected address", true, true, "Bad link", "Bad link", {}, {}},
      {"opening turned off", true, false, "Other", "Other", {"Other"}, {"Copy Link Address"}},
      {"mail in capitals",
       true,
       true,
       "Write",
       "Write",
       {"Write to us"},
       {"Open Link in Mail App…", "Copy Link Address"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (c.actions) f.actOnLinks(c.canOpen);
    f.click(f.at(c.press), f.at(c.release));
    std::vector<std::string> texts;
    for (const auto& click : f.opened) texts.push_back(click.text);
    EXPECT_EQ(texts, c.opened);
    // The link noted at the press is forgotten at the release in every case, or a later release
    // could act on it.
    EXPECT_FALSE(f.view.pressedLink());
    const auto titles = f.menuTitles(f.at(c.press));
    if (c.menu.empty()) {
      EXPECT_EQ(std::count(titles.begin(), titles.end(), QString("Copy Link Address")), 0);
      EXPECT_FALSE(titles.empty());  // the ordinary text menu
    } else {
      EXPECT_EQ(titles, c.menu);
    }
  }
}

TEST(InspectorTextViewTests, MenuItemsHandTheLinkToTheOwner) {
  Fixture f;
  f.actOnLinks();
  auto menu = f.view.menuAt(f.at("Other"));
  ASSERT_EQ(menu->actions().size(), 2);
  // Triggered in reverse, Copy first and then Open, with each result checked in its own list, so
  // swapped handlers would show up in the text and address below.
  menu->actions()[1]->trigger();
  menu->actions()[0]->trigger();
  ASSERT_EQ(f.copied.size(), 1u);
  EXPECT_EQ(f.copied[0].target.address(), "https://other.example/");
  ASSERT_EQ(f.opened.size(), 1u);
  EXPECT_EQ(f.opened[0].text, "Other");
}

TEST(InspectorTextViewTests, OnlyTheGlyphsOfALineAreHit) {
  Fixture f;
  // A little slack is allowed past the last glyph: 3 pixels still hit the heading and 5 do not, so
  // the limit lies between them.
  EXPECT_EQ(f.view.section(f.pastLine("Sender", 3)), InspectorSection::sender);
  EXPECT_FALSE(f.view.section(f.pastLine("Sender", 5)));
  f.send(QEvent::MouseButtonPress, f.pastLine("Sender", 5));
  f.send(QEvent::MouseButtonRelease, f.pastLine("Sender", 5), Qt::NoButton);
  EXPECT_TRUE(f.toggled.empty());
  // Inside the view, which is 400 high, but below its seven lines of text, so there is no
  // character to report.
  EXPECT_FALSE(f.view.characterIndex(QPoint(10, 390)));  // below the text
}

TEST(InspectorTextViewTests, AnUnknownHeadingSelectsLikePlainText) {
  Fixture f;
  EXPECT_FALSE(f.view.section(f.at("Bogus")));
  f.send(QEvent::MouseButtonPress, f.at("Bogus"));
  // The left button is still held by default here, so the move drags a selection from "Bogus" into
  // "heading".
  f.send(QEvent::MouseMove, f.at("heading", 20));
  f.send(QEvent::MouseButtonRelease, f.at("heading", 20), Qt::NoButton);
  EXPECT_TRUE(f.toggled.empty());
  EXPECT_TRUE(f.view.textCursor().hasSelection());
}

TEST(InspectorTextViewTests, PointingHandOverMarkedRunsAndTabLeavesTheText) {
  Fixture f;
  f.send(QEvent::MouseMove, f.at("Sender"), Qt::NoButton);
  EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::PointingHandCursor);
  // Moved on from the heading, so this also checks that the hand is taken back over text with no
  // cursor of its own.
  f.send(QEvent::MouseMove, f.at("Plain"), Qt::NoButton);
  EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::IBeamCursor);
  EXPECT_TRUE(f.view.tabChangesFocus());
  EXPECT_TRUE(f.view.isReadOnly());
}

}  // namespace
}  // namespace letterwise
