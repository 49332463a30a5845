/*
 * Checks text that carries attributes in runs, each run being a range of UTF-16 units with one set
 * of attributes. The tests build texts by appending, cutting and changing attributes, then compare
 * the run ranges as well as the texts, since neighbours with equal attributes have to be joined
 * and differing ones kept apart. Later tests cover refused input, equality of text blocks and
 * pictures, and the JSON dump. Ranges are written as location and length throughout.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <stdexcept>

#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {
namespace {

const Attributes body{{TextKey::font, Font::system(13)}, {TextKey::foregroundColor, Color{ColorToken::label}}};
const Attributes quiet{{TextKey::font, Font::system(12)},
                       {TextKey::foregroundColor, Color{ColorToken::secondaryLabel}}};

// Reduces a text to its run ranges, so that a test can check splitting and joining apart from the
// attributes.
std::vector<TextRange> runRanges(const StyledText& text) {
  std::vector<TextRange> ranges;
  for (const auto& run : text.runs()) ranges.push_back(run.range);
  return ranges;
}

TEST(StyledTextTests, AppendingCountsUtf16AndJoinsEqualRuns) {
  StyledText text("Hi ", body);
  text.append("😀 there", body);  // the emoji is two code units
  text.append(" — note", quiet);
  text.append(StyledText("!", quiet));
  text.append(StyledText());
  EXPECT_EQ(text.plainText(), "Hi 😀 there — note!");
  // "Hi " has 3 units and "😀 there" 8, which makes the first run 11 long; " — note" has 7 and "!"
  // 1, which makes the second 8.
  EXPECT_EQ(text.length(), 19u);
  EXPECT_EQ(text.string().substr(3, 2), u"😀");
  EXPECT_EQ(runRanges(text), (std::vector<TextRange>{{0, 11}, {11, 8}}));
  // Position 18 is the last unit, the exclamation mark that joined the quiet run.
  EXPECT_EQ(*text.get<Font>(TextKey::font, 18), Font::system(12));
}

TEST(StyledTextTests, AppendingATextItGivesUpMakesWhatACopyMakes) {
  StyledText mixed("one ", body);
  mixed.append("two", quiet);
  // Each pair is a starting text and the text appended to it.
  const StyledText cases[][2] = {
      {StyledText(), mixed},                // taken whole
      {StyledText("zero ", body), mixed},   // its first run joins the last one here
      {StyledText("zero ", quiet), mixed},  // every run stays apart
      {StyledText("zero ", body), StyledText()},
  };
  for (const auto& [start, appended] : cases) {
    StyledText copied = start;
    copied.append(appended);
    StyledText moved = start;
    // A separate copy, because the append below empties the text it is given.
    StyledText givenUp = appended;
    moved.append(std::move(givenUp));
    EXPECT_EQ(moved, copied) << copied.plainText();
    EXPECT_EQ(runRanges(moved), runRanges(copied)) << copied.plainText();
    // The text given up must end up empty, a promise of append() itself, since a moved-from object
    // in general need not be.
    EXPECT_TRUE(givenUp.empty());
  }
}

TEST(StyledTextTests, TruncatingKeepsTheRunsBeforeTheCut) {
  StyledText text("Hi ", body);
  text.append("there", quiet);
  StyledText cut = text;
  // The cut falls inside the second run, which shrinks from 5 units to 1.
  cut.truncate(4);
  EXPECT_EQ(cut.plainText(), "Hi t");
  EXPECT_EQ(runRanges(cut), (std::vector<TextRange>{{0, 3}, {3, 1}}));
  // This cut falls on the border of two runs, so the second one has to go entirely and not stay
  // behind with length 0.
  cut.truncate(3);
  EXPECT_EQ(runRanges(cut), (std::vector<TextRange>{{0, 3}}));
  cut.truncate(0);
  EXPECT_TRUE(cut.empty());
  EXPECT_TRUE(cut.runs().empty());
  StyledText whole = text;
  // A length beyond the end leaves the text as it is.
  whole.truncate(100);
  EXPECT_EQ(whole, text);
}

TEST(StyledTextTests, SettingAndRemovingOverARangeSplitsAndRejoinsRuns) {
  const StyledText original("one two three", body);
  StyledText text = original;
  // Covers units 4 to 6, the word "two", and so splits the single run in three.
  text.setAttribute(TextKey::underline, LineStyle::single, {4, 3});
  text.setAttribute("app.letterwise.mailbox-link", std::string("https://example.org/"), {4, 3});
  EXPECT_EQ(runRanges(text), (std::vector<TextRange>{{0, 4}, {4, 3}, {7, 6}}));
  EXPECT_EQ(*text.get<std::string>("app.letterwise.mailbox-link", 6), "https://example.org/");
  // Position 3 is the space just before the range; a key that is not set there gives a null
  // pointer.
  EXPECT_EQ(text.attribute(TextKey::underline, 3), nullptr);

  TextRange effective;
  text.attributes(5, &effective);
  // The range reported is that of the whole run around position 5.
  EXPECT_EQ(effective, (TextRange{4, 3}));

  // Goes on all three runs, each of which keeps the other attributes it had.
  text.addAttributes(Attributes{{TextKey::cursor, Cursor::pointingHand}}, {0, 13});
  text.removeAttribute(TextKey::underline, text.whole());
  text.removeAttribute("app.letterwise.mailbox-link", {0, 13});
  text.removeAttribute(TextKey::cursor, {0, 13});
  // With the extra keys gone the three runs are equal again and must be joined into one.
  EXPECT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(text, original);

  text.setAttribute(TextKey::toolTip, std::string("a"), {0, 0});  // an empty range changes nothing
  EXPECT_EQ(text, original);
}

TEST(StyledTextTests, LongestRangeAndEnumerationFollowOneKeyAcrossRuns) {
  StyledText text("aaa", body);
  text.append("bbb", quiet);
  text.append("ccc", body);
  // Units 2 to 6: the last a, all of bbb and the first c.
  text.setAttribute(TextKey::toolTip, std::string("tip"), {2, 5});  // over a, b and c runs

  // The font changes at 3 and at 6, but only the key asked for counts, so the range runs across
  // three runs.
  EXPECT_EQ(text.longestEffectiveRange(TextKey::toolTip, 4), (TextRange{2, 5}));
  // The limit {3, 3} clips the result at both ends.
  EXPECT_EQ(text.longestEffectiveRange(TextKey::toolTip, 4, {3, 3}), (TextRange{3, 3}));
  EXPECT_EQ(text.longestEffectiveRange(TextKey::toolTip, 0), (TextRange{0, 2}));
  EXPECT_EQ(text.longestEffectiveRange(TextKey::font, 3), (TextRange{3, 3}));
  // A missing key counts as one value, so its range spans the whole text.
  EXPECT_EQ(text.longestEffectiveRange(TextKey::underline, 5), (TextRange{0, 9}));  // absent everywhere

  std::vector<std::pair<std::optional<std::string>, TextRange>> seen;
  // The limit covers units 1 to 7. The callback gets a null pointer for a stretch without the key,
  // here unit 1 before the tip and unit 7 after it.
  text.enumerate(TextKey::toolTip, {1, 7}, [&](const AttributeValue* value, TextRange range) {
    seen.push_back({value ? std::optional(std::get<std::string>(*value)) : std::nullopt, range});
  });
  const std::vector<std::pair<std::optional<std::string>, TextRange>> expected{
      {std::nullopt, {1, 1}}, {"tip", {2, 5}}, {std::nullopt, {7, 1}}};
  EXPECT_EQ(seen, expected);
}

TEST(StyledTextTests, RefusesUnknownKeysWrongTypesAndRangesOutside) {
  StyledText text("abc", body);
  // Neither a built-in key nor one with the app's own prefix.
  EXPECT_THROW(text.setAttribute("colour", std::string("red"), {0, 1}), std::invalid_argument);
  EXPECT_THROW(text.setAttribute(TextKey::font, Color{}, {0, 1}), std::invalid_argument);
  EXPECT_THROW(text.setAttribute("app.letterwise.x", Font{}, {0, 1}), std::invalid_argument);
  // The prefix alone is not a key; a name has to follow it.
  EXPECT_THROW(text.setAttribute("app.letterwise.", true, {0, 1}), std::invalid_argument);
  // The range would end at 4 in a text of 3 units.
  EXPECT_THROW(text.setAttribute(TextKey::toolTip, std::string("t"), {2, 2}), std::out_of_range);
  // Position 3 is the end of the text, not a unit in it.
  EXPECT_THROW(text.attributes(3), std::out_of_range);
  // Position 0 lies outside the limit, which starts at 1.
  EXPECT_THROW(text.longestEffectiveRange(TextKey::font, 0, {1, 2}), std::out_of_range);
  EXPECT_NO_THROW(text.setAttribute("app.letterwise.inspector-card-toggle", true, {0, 3}));
}

// Two paragraphs in one box, then a warning box nested inside it.
StyledText boxed(bool shareBox) {
  TextBlock box;
  box.background = Color{ColorToken::quaternaryLabel, 0.08};
  box.borderColor = Color{ColorToken::separator};
  box.border = EdgeInsets::all(1);
  box.padding = EdgeInsets::all(10);
  // The copy keeps the identity, and that is what makes both paragraphs share one box.
  TextBlock otherBox = box;
  if (!shareBox) otherBox.identity = TextBlock().identity;  // looks the same, a box of its own
  TextBlock warning;
  warning.background = Color{ColorToken::suspiciousTint};
  warning.padding = {3, 6, 3, 6};

  ParagraphStyle first;
  first.textBlocks = {box};
  ParagraphStyle second;
  second.headIndent = 20;
  second.tabStop = 20;
  // The outer box comes first, the one nested in it after.
  second.textBlocks = {otherBox, warning};
  StyledText text("Card\n", Attributes{{TextKey::paragraphStyle, first}});
  text.append("⚑\tFlag\n", Attributes{{TextKey::paragraphStyle, second}});
  return text;
}

TEST(StyledTextTests, TextBlocksCompareBySharingNotByNumber) {
  // Each call makes new identities, so comparing them directly would call these two texts
  // different.
  EXPECT_EQ(boxed(true), boxed(true));  // fresh identities, same sharing
  EXPECT_EQ(boxed(false), boxed(false));
  EXPECT_FALSE(boxed(true) == boxed(false));

  // Pulls the block numbers of each run out of the JSON dump, as text.
  auto blockIds = [](const StyledText& text) {
    const auto json = toJson(text);
    std::vector<std::string> ids;
    for (const auto& run : json.at("runs").as_array())
      ids.push_back(boost::json::serialize(run.at("attributes").at("paragraphStyle").at("textBlocks")));
    return ids;
  };
  // Blocks are numbered in the order they first appear. A shared box keeps number 1 in the second
  // run, and the warning gets 2; with a box of its own the second run has 2 and 3.
  EXPECT_EQ(blockIds(boxed(true)), (std::vector<std::string>{"[1]", "[1,2]"}));
  EXPECT_EQ(blockIds(boxed(false)), (std::vector<std::string>{"[1]", "[2,3]"}));
}

TEST(StyledTextTests, DumpsTextRunsAndBlocks) {
  StyledText text("Hi ", Attributes{{TextKey::font, Font::monospaced(12, FontWeight::bold).withItalic()}});
  // A picture takes up one unit of the string, the replacement character U+FFFC.
  text.append(StyledText::picture({Bitmap::filled(4, 2, 0xff00ff00), 40, 20}, body));
  TextBlock block;
  block.margin.top = 3;
  ParagraphStyle style;
  style.tabStop = 64.5;
  style.lineBreakMode = LineBreakMode::clipping;
  style.textBlocks = {block};
  // Set on the first unit only, so "Hi " appears as two runs, of 1 and 2 units.
  text.setAttribute(TextKey::paragraphStyle, style, {0, 1});
  EXPECT_EQ(text.string(), u"Hi \uFFFC");
  // The order of the keys is part of the expected text. Whole numbers are written without a
  // fraction, while 64.5 appears as 6.45E1, the form in which Boost.JSON writes a double. Colours
  // that are not set are left out of the block. Runs name a block by its id, and the block itself
  // is described once at the end.
  EXPECT_EQ(
      boost::json::serialize(toJson(text)),
      R"({"string":"Hi )"
      "\uFFFC"
      R"(","runs":[)"
      R"({"location":0,"length":1,"attributes":{"font":{"family":"monospaced","pointSize":12,"weight":"bold","italic":true},)"
      R"("paragraphStyle":{"firstLineHeadIndent":0,"headIndent":0,"tabStop":6.45E1,"spacingBefore":0,"spacingAfter":0,"lineBreakMode":"clipping","textBlocks":[1]}}},)"
      R"({"location":1,"length":2,"attributes":{"font":{"family":"monospaced","pointSize":12,"weight":"bold","italic":true}}},)"
      R"({"location":3,"length":1,"attributes":{"font":{"family":"system","pointSize":13,"weight":"regular","italic":false},"foregroundColor":"label",)"
      R"("picture":{"pixelWidth":4,"pixelHeight":2,"width":40,"height":20}}}],)"
      R"("textBlocks":[{"id":1,"contentWidthPercent":100,"border":{"top":0,"left":0,"bottom":0,"right":0},)"
      R"("padding":{"top":0,"left":0,"bottom":0,"right":0},"margin":{"top":3,"left":0,"bottom":0,"right":0}}]})");
}

TEST(StyledTextTests, PicturesCompareByPixels) {
  const Picture green{Bitmap::filled(2, 2, 0xff00ff00), 2, 2};
  // Two bitmaps made separately are equal when their pixels are.
  EXPECT_EQ(StyledText::picture(green), StyledText::picture({Bitmap::filled(2, 2, 0xff00ff00), 2, 2}));
  EXPECT_FALSE(StyledText::picture(green) == StyledText::picture({Bitmap::filled(2, 2, 0xffff0000), 2, 2}));
  // The same bitmap shown at another width is a different picture.
  EXPECT_FALSE(StyledText::picture(green) == StyledText::picture({green.bitmap, 3, 2}));
}

}  // namespace
}  // namespace letterwise
