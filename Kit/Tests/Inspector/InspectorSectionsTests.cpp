/*
 * Checks the foldable sections below the message and the standalone form of a single section.
 * sections() takes the set of expanded sections and a flag that selects the long or the short
 * opening hint; each heading carries its section's raw name as the toggle value. standalone()
 * gives the same body under a plain heading without toggle or cursor. Bodies are mostly compared
 * with what body() returns, so their wording is tested elsewhere.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

// With an empty analysis the first three headings show no count, while the last three show a zero.
const std::vector<std::string> foldedHeadings{
    "▸ Sender", "▸ Authentication", "▸ Route", "▸ Attachments (0)", "▸ Links (0)", "▸ All headers (0)",
};

// The hint above the headings must not react to clicks; each heading must, from its first
// character through its line feed.
TEST(InspectorSectionsTests, FoldedHeadingsAreToggles) {
  const auto r = renderer();
  const MessageAnalysis analysis;
  const StyledText text = r.sections(analysis, {}, {}, true);
  std::vector<std::string> expected{std::string(AnalysisRenderer::howTo)};
  expected.insert(expected.end(), foldedHeadings.begin(), foldedHeadings.end());
  EXPECT_EQ(lines(text), expected);

  EXPECT_TRUE(text.get<Font>(TextKey::font, 0)->italic);
  EXPECT_EQ(paragraphAt(text, 0).spacingBefore, 14);
  EXPECT_EQ(text.attribute(InspectorKey::toggle, 0), nullptr);
  EXPECT_EQ(text.attribute(TextKey::cursor, 0), nullptr);

  std::vector<std::string> toggles;
  const std::size_t first = offsetOf(text, "▸ Sender");
  // The range is a start and a length. It begins at the first heading and skips the hint, so every
  // stretch visited has to carry a toggle.
  text.enumerate(InspectorKey::toggle, {first, text.length() - first},
                 [&](const AttributeValue* value, TextRange range) {
                   // Inside the lambda a failed ASSERT leaves only this callback, before the null
                   // value would be dereferenced; the comparison of the collected names then fails
                   // too.
                   ASSERT_NE(value, nullptr);
                   toggles.push_back(std::get<std::string>(*value));
                   // The whole heading, its line feed included, and nothing else.
                   EXPECT_EQ(text.string()[range.end() - 1], u'\n');
                   EXPECT_EQ(*text.get<Cursor>(TextKey::cursor, range.location), Cursor::pointingHand);
                   EXPECT_EQ(*text.get<Cursor>(TextKey::cursor, range.end() - 1), Cursor::pointingHand);
                 });
  // Six separate values also prove that neighbouring headings do not merge into one toggle range.
  EXPECT_EQ(toggles,
            (std::vector<std::string>{"sender", "authentication", "route", "attachments", "links", "headers"}));
  EXPECT_EQ(*text.get<Font>(TextKey::font, first), Font::system(13, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(text, first).spacingBefore, 8);
  EXPECT_EQ(paragraphAt(text, first).spacingAfter, 4);
}

// False as the last argument swaps the hint for the short one and lowers the space above it from
// 14 to 6.
TEST(InspectorSectionsTests, UntitledHintIsShort) {
  const StyledText text = renderer().sections({}, {}, {}, false);
  EXPECT_EQ(lines(text).front(), "Click a heading to show or hide it.");
  EXPECT_EQ(paragraphAt(text, 0).spacingBefore, 6);
}

// Expands everything first, then only two sections, to show that the set decides which bodies
// appear but not the order or number of headings.
TEST(InspectorSectionsTests, ExpandedSectionsCarryTheirBodies) {
  const auto r = renderer();
  ParsedMessage message;
  message.from = MailAddress{"Ann", "ann@example.com"};
  MessageAnalysis analysis;
  analysis.route.hops = {hop(1)};
  analysis.headers = {{"Subject", "Hi"}};
  analysis.headersTotal = 1;

  InspectorSections all;
  for (auto section : allCases<InspectorSection>()) all.insert(section);
  // Built from title, summary and body in the order of allCases, so a section out of place or a
  // missing line feed shows up as a difference.
  StyledText expected(std::string(AnalysisRenderer::howTo) + "\n");
  for (auto section : allCases<InspectorSection>()) {
    expected.append(
        StyledText("▾ " + std::string(title(section)) + AnalysisRenderer::summary(section, analysis) + "\n"));
    expected.append(r.body(section, analysis, message));
  }
  EXPECT_EQ(r.sections(analysis, message, all, true).plainText(), expected.plainText());

  // Only the expanded ones open, wherever they stand.
  const StyledText some = r.sections(analysis, message, {InspectorSection::route, InspectorSection::headers}, true);
  std::vector<std::string> headings;
  for (const auto& line : lines(some))
    if (line.starts_with("▸ ") || line.starts_with("▾ ")) headings.push_back(line);
  EXPECT_EQ(headings, (std::vector<std::string>{"▸ Sender", "▸ Authentication", "▾ Route (1 hops)", "▸ Attachments (0)",
                                                "▸ Links (0)", "▾ All headers (1)"}));
  // The body has to start on the line right after its own heading, without an empty line between
  // them.
  EXPECT_NE(some.plainText().find("▾ Route (1 hops)\nEarliest hop first"), std::string::npos);
  EXPECT_NE(some.plainText().find("▾ All headers (1)\nMessage-ID:"), std::string::npos);
}

TEST(InspectorSectionsTests, StandaloneHasAPlainHeading) {
  const auto r = renderer();
  MessageAnalysis analysis;
  analysis.headers = {{"Subject", "Hi"}};
  // Larger than the one header listed: the heading must show the recorded total, not the size of
  // the list.
  analysis.headersTotal = 7;
  const StyledText text = r.standalone(InspectorSection::headers, analysis, {});
  const StyledText body = r.headersBody(analysis);
  EXPECT_EQ(text.plainText(), "All headers (7)\n" + body.plainText());
  EXPECT_EQ(*text.get<Font>(TextKey::font, 0), Font::system(14, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(text, 0).spacingBefore, 4);
  EXPECT_EQ(paragraphAt(text, 0).spacingAfter, 6);
  // Checks each offset, since a toggle or a hand cursor anywhere would make the plain form look
  // clickable.
  for (std::size_t i = 0; i < text.length(); ++i) {
    ASSERT_EQ(text.attribute(InspectorKey::toggle, i), nullptr) << i;
    ASSERT_EQ(text.attribute(TextKey::cursor, i), nullptr) << i;
  }
  // Seven characters are "Sender" and its line feed, so nothing may follow the title in this
  // heading.
  EXPECT_EQ(r.standalone(InspectorSection::sender, analysis, {}).plainText().substr(0, 7), "Sender\n");
}

// The raw names match by exact case and differ from the titles: "headers" is the value, "All
// headers" what is shown.
TEST(InspectorSectionsTests, SectionsFromRawValues) {
  EXPECT_EQ(fromString<InspectorSection>("headers"), InspectorSection::headers);
  EXPECT_EQ(fromString<InspectorSection>("Headers"), std::nullopt);
  EXPECT_EQ(title(InspectorSection::headers), "All headers");
}

}  // namespace
}  // namespace letterwise
