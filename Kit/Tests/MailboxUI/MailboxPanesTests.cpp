/*
 * Checks the texts and small decisions behind the mailbox window's panes: count and progress
 * lines, which previews to load first, whether scrolling is fast, the rows of the source tree and
 * the strip above a message. Most of these are plain functions of their arguments. The progress
 * and empty texts instead read a live model, which the fixture drives through opening, listing,
 * searching and removing, so the order of those steps matters.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"
#include "Mailbox/MailboxModelFixture.hpp"

namespace letterwise {
namespace {

using test::MailboxModelTest;

TEST(MessageListTextsTests, CountLines) {
  // Set before the texts are made, because the comma in 1,234 depends on the locale.
  locale::setCurrent("en_US");
  EXPECT_EQ(MessageListTexts::countLine(1, false), "1 message");
  EXPECT_EQ(MessageListTexts::countLine(1, true), "1 result");
  EXPECT_EQ(MessageListTexts::countLine(0, false), "0 messages");
  EXPECT_EQ(MessageListTexts::countLine(1234, false), "1,234 messages");
  EXPECT_EQ(MessageListTexts::countLine(2, true), "2 results");
}

using MessageListStateTests = MailboxModelTest;

TEST_F(MessageListStateTests, ProgressAndEmptyFollowTheModel) {
  EXPECT_EQ(MessageListTexts::progress(*model_), std::nullopt);
  EXPECT_EQ(MessageListTexts::empty(*model_), std::nullopt);  // no sources

  model_->add({mbox("a.mbox", 3)}, false);
  EXPECT_EQ(MessageListTexts::progress(*model_), "Opening…");
  // Opening finishes through work run on the main queue, so the test has to pump it; the listing
  // then waits at 0 of 3 until answerAll supplies the rows.
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  EXPECT_EQ(MessageListTexts::progress(*model_), "Listing 0 of 3 messages…");

  model_->setQuery("nothing like it");
  EXPECT_EQ(MessageListTexts::empty(*model_), std::nullopt);  // still listing
  answerAll();
  EXPECT_EQ(MessageListTexts::progress(*model_), std::nullopt);
  EXPECT_EQ(MessageListTexts::empty(*model_), "No messages match that search.");
  // A query of blanks counts as no query, so the rows come back.
  model_->setQuery("   ");
  EXPECT_EQ(MessageListTexts::empty(*model_), std::nullopt);  // rows shown
  model_->setSelectedNode(std::nullopt);
  // Walks a copy, since removing a message changes the model's own list and would upset iteration
  // over it. With no query set, the text for an empty list is the general one, not the one about a
  // search.
  for (std::int64_t id : std::vector<std::int64_t>(model_->visible())) model_->remove(id);
  EXPECT_EQ(MessageListTexts::empty(*model_), "No messages here.");
}

TEST(MessageListTextsTests, PreviewWishGoesOnScreenThenBelowThenAboveNearestFirst) {
  std::vector<std::int64_t> visible;
  for (std::int64_t id = 100; id < 200; ++id) visible.push_back(id);
  using V = std::vector<std::int64_t>;
  // The arguments are the first row on screen, the number of rows there and the margin on either
  // side. Rows 10 to 19 come first, then the four below going down, then the four above going up,
  // so the nearest are loaded before the farther ones.
  EXPECT_EQ(MessageListTexts::previewWish(visible, 10, 10, 4),
            (V{110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 109, 108, 107, 106}));
  EXPECT_EQ(MessageListTexts::previewWish(visible, 0, 3, 4), (V{100, 101, 102, 103, 104, 105, 106}));
  // Only three of the ten rows exist, and nothing lies below, so the margin of two is taken from
  // above.
  EXPECT_EQ(MessageListTexts::previewWish(visible, 97, 10, 2), (V{197, 198, 199, 196, 195}));
  EXPECT_EQ(MessageListTexts::previewWish(visible, 50, 0, 1), (V{150, 149}));
  EXPECT_EQ(MessageListTexts::previewWish(visible, 150, 0, 1), V{199});  // clamped to the end
  EXPECT_EQ(MessageListTexts::previewWish({}, 5, 10, 4), V{});
  // A negative start is raised to 0 and the count stays 2.
  EXPECT_EQ(MessageListTexts::previewWish(visible, -3, 2, 0), (V{100, 101}));
}

TEST(ScrollSpeedTests, FastBeyondFourHeightsASecondAndNeverOnTheFirstSample) {
  ScrollSpeed speed;
  EXPECT_FALSE(speed.isFast(10.0, 0, 500));
  EXPECT_TRUE(speed.isFast(10.1, 2500, 500));  // 5 heights in 0.1 s
  EXPECT_FALSE(speed.isFast(11.1, 2600, 500));  // a fifth of a height in 1 s
  // Forgets the last sample. The huge jump that follows would otherwise be measured against the
  // old position and count as fast.
  speed.reset();
  EXPECT_FALSE(speed.isFast(11.2, 90000, 500));
  // Both the elapsed time and the height are zero, so a plain division would not give a usable
  // speed.
  EXPECT_TRUE(speed.isFast(11.2, 0, 0));  // no time and no height: as fast as can be
}

// Children are positions in the list of nodes that goes with this one, not message ids.
SourceNode node(std::string name, SourceNode::Kind kind, std::vector<std::int64_t> children = {}) {
  SourceNode n;
  n.name = std::move(name);
  n.kind = kind;
  n.children = std::move(children);
  return n;
}

TEST(SourcesTreeTests, AllMessagesLeadsOnlyTwoOrMoreRoots) {
  using K = SourceNode::Kind;
  using V = std::vector<std::int64_t>;
  std::vector<SourceNode> nodes{node("Mail", K::folder, {1, 2}), node("a.eml", K::message),
                                node("b.mbox", K::mailbox), node("c.eml", K::message)};
  EXPECT_EQ(SourcesTree::children({}, nodes, std::nullopt), V{});
  EXPECT_EQ(SourcesTree::children({0}, nodes, std::nullopt), V{0});
  // The extra row appears only from two roots on, since with one root it would repeat that root.
  // Its id is not a position in nodes, so it must be told apart before any lookup; the calls below
  // give it no children and no way to expand.
  EXPECT_EQ(SourcesTree::children({0, 3}, nodes, std::nullopt), (V{SourcesTree::allMessages, 0, 3}));
  EXPECT_EQ(SourcesTree::children({0, 3}, nodes, 0), (V{1, 2}));
  EXPECT_EQ(SourcesTree::children({0, 3}, nodes, SourcesTree::allMessages), V{});
  EXPECT_TRUE(SourcesTree::isExpandable(nodes, 0));
  EXPECT_FALSE(SourcesTree::isExpandable(nodes, 1));
  EXPECT_FALSE(SourcesTree::isExpandable(nodes, SourcesTree::allMessages));
}

TEST(SourcesTreeTests, NamesSymbolsAndSpokenCounts) {
  using K = SourceNode::Kind;
  EXPECT_EQ(SourcesTree::displayName(node("Archive.MBOX", K::mailbox)), "Archive");
  EXPECT_EQ(SourcesTree::displayName(node(".mbox", K::mailbox)), ".mbox");
  EXPECT_EQ(SourcesTree::displayName(node("Notes.mbox", K::folder)), "Notes.mbox");
  EXPECT_EQ(SourcesTree::symbol(K::message), "envelope");
  EXPECT_EQ(SourcesTree::symbol(K::mailbox), "tray");
  EXPECT_EQ(SourcesTree::symbol(K::folder), "folder");

  locale::setCurrent("en_US");
  // The last argument is the tool tip, and without one the name is used. The count is grouped by
  // locale in both the visible and the spoken text.
  auto archive = SourcesTree::cell("Archive", "tray", 1234, std::string("Archive.MBOX"));
  EXPECT_EQ(archive.countText, "1,234");
  EXPECT_EQ(archive.toolTip, "Archive.MBOX");
  EXPECT_EQ(archive.accessibilityLabel, "Archive, 1,234 messages");
  auto one = SourcesTree::cell("Name", "folder", 1, std::nullopt);
  EXPECT_EQ(one.accessibilityLabel, "Name, 1 message");
  EXPECT_EQ(one.toolTip, "Name");
  // A count of zero shows nothing and is left out of the spoken label as well.
  auto none = SourcesTree::cell("Empty", "folder", 0, std::nullopt);
  EXPECT_EQ(none.countText, "");
  EXPECT_EQ(none.accessibilityLabel, "Empty");
}

TEST(ReaderTextsTests, TheStripCountsMatchesOfTheTrimmedQuery) {
  locale::setCurrent("en_US");
  // The query is trimmed before it is quoted.
  EXPECT_EQ(ReaderTexts::strip("foo ", true, 3), "3 matches for “foo” in this message");
  EXPECT_EQ(ReaderTexts::strip("foo", true, 1), "1 match for “foo” in this message");
  EXPECT_EQ(ReaderTexts::strip("foo", true, 1200), "1,200 matches for “foo” in this message");
  // Zero matches still gives a sentence, because the message is in the results for a reason
  // outside its body. A blank query, or false as the second argument, gives no strip at all.
  EXPECT_EQ(ReaderTexts::strip("foo", true, 0),
            "No matches for “foo” in this message — it matched elsewhere (sender, subject or recipients).");
  EXPECT_EQ(ReaderTexts::strip("  \n", true, 0), std::nullopt);
  EXPECT_EQ(ReaderTexts::strip("foo", false, 3), std::nullopt);
}

TEST(ReaderTextsTests, CardAndSwitchSegment) {
  // The first flag wins: it gives the fixed card even with the second one set. Only when it is
  // false does the second choose between expanded and collapsed.
  EXPECT_EQ(ReaderTexts::card(true, true), InspectorCard::fixed);
  EXPECT_EQ(ReaderTexts::card(false, true), InspectorCard::expanded);
  EXPECT_EQ(ReaderTexts::card(false, false), InspectorCard::collapsed);
  const std::vector<BodyView> offered{BodyView::formatted, BodyView::plainText};
  EXPECT_EQ(ReaderTexts::segment(BodyView::plainText, offered), 1);
  // The segment is the view's position among those offered; a view that is not offered falls back
  // to the first segment, so the result is still a valid index here.
  EXPECT_EQ(ReaderTexts::segment(BodyView::original, offered), 0);
}

}  // namespace
}  // namespace letterwise
