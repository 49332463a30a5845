/*
 * Pins down the building blocks from which the inspector's sections are rendered: section names,
 * the counts after headings, addresses, byte counts, dates, warning boxes, badges and single
 * lines. Static functions are called on AnalysisRenderer itself, while output that may depend on a
 * locale or a time zone comes from an instance made by the renderer() fixture function. Styled
 * output is checked twice, first as plain text and then through the font, colour and paragraph
 * attributes read at a character offset. Two tests change the process-wide locale, so the fixture
 * puts it back after each test.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

// GoogleTest builds a new fixture object for each test, so saved_ holds the locale that was
// current just before that test's body ran.
class AnalysisRendererTests : public ::testing::Test {
 protected:
  // TearDown also runs when an ASSERT ends the body early, so a changed locale can't leak into the
  // next test.
  void TearDown() override { locale::setCurrent(saved_); }
  std::string saved_ = locale::current();
};

TEST_F(AnalysisRendererTests, SectionsHaveRawValuesAndTitles) {
  const std::pair<InspectorSection, std::string_view> titles[] = {
      {InspectorSection::sender, "Sender"}, {InspectorSection::authentication, "Authentication"},
      {InspectorSection::route, "Route"},   {InspectorSection::attachments, "Attachments"},
      {InspectorSection::links, "Links"},   {InspectorSection::headers, "All headers"},
  };
  const auto cases = allCases<InspectorSection>();
  // This must be an ASSERT: the loop indexes titles by the size of cases, and a seventh section
  // would read past the end of the array.
  ASSERT_EQ(cases.size(), 6u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i], titles[i].first);
    EXPECT_EQ(title(cases[i]), titles[i].second);
    EXPECT_EQ(fromString<InspectorSection>(toString(cases[i])), cases[i]);
  }
  // The lookup takes the exact raw value only. A different case or the displayed title gives
  // nullopt.
  EXPECT_EQ(fromString<InspectorSection>("headers"), InspectorSection::headers);
  EXPECT_EQ(fromString<InspectorSection>("Headers"), std::nullopt);
  EXPECT_EQ(fromString<InspectorSection>("All headers"), std::nullopt);
  // The keys are compared with literals, so changing a key's text fails here even where the
  // callers all use the constant.
  EXPECT_EQ(InspectorKey::cardToggle, "app.letterwise.inspector-card-toggle");
  EXPECT_EQ(InspectorKey::toggle, "app.letterwise.inspector-toggle");
}

TEST_F(AnalysisRendererTests, CountsAfterHeadings) {
  // With nothing recorded, attachments, links and headers still show a zero, while the other three
  // sections show no count.
  MessageAnalysis empty;
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::sender, empty), "");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::authentication, empty), "");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::route, empty), "");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::attachments, empty), " (0)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::links, empty), " (0)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::headers, empty), " (0)");

  MessageAnalysis full;
  // Only the records are counted for authentication: these two give " (2)", and the Received-SPF
  // value below adds nothing.
  full.authentication.records = {record("Authentication-Results", 0, "mx", {}),
                                 record("ARC-Authentication-Results", 1, {}, {})};
  full.authentication.receivedSPF = {"pass"};
  full.route.hops = {hop(1)};
  full.attachments.resize(3);
  full.links.resize(2);
  // Omitted links are added to the listed ones: 2 + 5000 gives 5002.
  full.linksOmitted = 5000;
  // The headers list stays empty here, which proves that the count comes from headersTotal and not
  // from the size of the list.
  full.headersTotal = 12345;
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::sender, full), "");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::authentication, full), " (2)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::route, full), " (1 hops)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::attachments, full), " (3)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::links, full), " (5002)");
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::headers, full), " (12345)");

  // One listed hop plus four omitted gives five. The word stays "hops" even for a count of one, as
  // checked above.
  full.route.hopsOmitted = 4;
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::route, full), " (5 hops)");
  full.route.hops.clear();  // omitted hops alone give no count
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::route, full), "");
}

TEST_F(AnalysisRendererTests, AddressesQuoteTheNameAndShowHiddenCharacters) {
  struct Case {
    MailAddress address;
    std::string expected;
  };
  // An empty name counts as no name, so the address stands without quotes or angle brackets. A
  // name without an address drops the brackets, and with both empty the result is empty. Hidden
  // characters are spelled out as code points in the name and in the address alike.
  const Case cases[] = {
      {{"Ann Lee", "ann@x.org"}, "“Ann Lee” <ann@x.org>"},
      {{std::nullopt, "ann@x.org"}, "ann@x.org"},
      {{"", "ann@x.org"}, "ann@x.org"},
      {{"Ann", ""}, "“Ann”"},
      {{std::nullopt, ""}, ""},
      {{"Pay\u202Epdf.exe", "a\u200Bb@x.org"}, "“Pay⟨U+202E⟩pdf.exe” <a⟨U+200B⟩b@x.org>"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnalysisRenderer::address(c.address), c.expected) << c.expected;
  // Long values are cut with a note of what was left out.
  const std::string longName(300, 'n');
  // The two checks leave the exact limit open: a cut that keeps from 100 to 120 of the 300
  // characters passes.
  const std::string shown = AnalysisRenderer::address({longName, "a@b.c"});
  EXPECT_EQ(shown.find(std::string(121, 'n')), std::string::npos);
  EXPECT_NE(shown.find(std::string(100, 'n')), std::string::npos);
}

TEST_F(AnalysisRendererTests, ByteCountsGroupDigitsInTheRenderersLocaleOnly) {
  locale::setCurrent("de_DE");  // the process's locale must not matter
  const auto english = renderer("en_US");
  // Units step by 1000, not 1024: 999 stays in plain bytes, 1000 becomes 1 KB, and 26,214,400 (25
  // × 1024 × 1024) reads 26.2 MB. The exact count follows in brackets only once a unit is used.
  EXPECT_EQ(english.bytes(0), "0 bytes");
  EXPECT_EQ(english.bytes(999), "999 bytes");
  EXPECT_EQ(english.bytes(1000), "1 KB (1,000 bytes)");
  EXPECT_EQ(english.bytes(26'214'400), "26.2 MB (26,214,400 bytes)");
  EXPECT_EQ(renderer("de_DE").bytes(1000), "1 KB (1.000 bytes)");
}

TEST_F(AnalysisRendererTests, DatesUseTheFixedPatternInTheRenderersZone) {
  const Date date = Date::fromUnixSeconds(1709644029);  // 2024-03-05 13:07:09 UTC
  EXPECT_EQ(renderer().dateText(date), "2024-03-05 13:07:09 GMT");
  AnalysisRenderer berlin = renderer();
  // The zone is a plain member that can be replaced on a copy. On 5 March Berlin is still on
  // winter time, so 13:07 becomes 14:07 with GMT+1.
  berlin.timeZone = *TimeZone::named("Europe/Berlin");
  EXPECT_EQ(berlin.dateText(date), "2024-03-05 14:07:09 GMT+1");
  // The pattern is fixed, so a German process locale must leave the text as it was.
  locale::setCurrent("de_DE");
  EXPECT_EQ(renderer().dateText(date), "2024-03-05 13:07:09 GMT");
}

TEST_F(AnalysisRendererTests, WarningIsATintedBoxWithTheStylesIcon) {
  const auto r = renderer();
  const Flag flag{Flag::Kind::attachmentMacros, "The attachment contains macros."};
  const StyledText box = r.warning(flag, 32, std::nullopt);
  // U+FE0E asks for the text form of the warning sign instead of the emoji, which lets it take the
  // foreground colour. The tab then leads to the stop at 20, equal to the head indent, so wrapped
  // lines align with the start of the sentence.
  EXPECT_EQ(box.plainText(), "\u26A0\uFE0E\tThe attachment contains macros.\n");
  const ParagraphStyle& para = paragraphAt(box, 0);
  EXPECT_EQ(para.headIndent, 20);
  EXPECT_EQ(para.tabStop, 20);
  ASSERT_EQ(para.textBlocks.size(), 1u);
  const TextBlock& block = para.textBlocks[0];
  EXPECT_EQ(block.background, Color{ColorToken::runsCodeTint});
  EXPECT_EQ(block.padding, (EdgeInsets{3, 6, 3, 6}));
  // The indent of 32 passed to warning() returns as the left margin of the box, so the whole box
  // moves and not just its text.
  EXPECT_EQ(block.margin, (EdgeInsets{3, 32, 0, 0}));
  EXPECT_EQ(block.contentWidthPercent, 100);
  EXPECT_EQ(*box.get<Font>(TextKey::font, 0), Font::system(12, FontWeight::bold));
  EXPECT_EQ(*box.get<Color>(TextKey::foregroundColor, 0), Color{ColorToken::runsCode});
  const std::size_t sentence = offsetOf(box, "The");
  EXPECT_EQ(*box.get<Font>(TextKey::font, sentence), Font::system(12));
  EXPECT_EQ(*box.get<Color>(TextKey::foregroundColor, sentence), Color{ColorToken::label});
  // Icon and sentence form one paragraph, so both runs must carry an equal paragraph style,
  // including the box.
  EXPECT_EQ(paragraphAt(box, sentence), para);

  const StyledText suspicious = r.warning({Flag::Kind::linkShortener, std::string(700, 'x')}, 0, std::nullopt);
  // The flag sign takes three bytes in UTF-8 and the tab one, hence four. Unlike the warning sign,
  // it has no variation selector.
  EXPECT_EQ(suspicious.plainText().substr(0, 4), "\u2691\t");
  EXPECT_EQ(paragraphAt(suspicious, 0).textBlocks[0].background, Color{ColorToken::suspiciousTint});
  // Again only a range is fixed: from 500 to 600 of the 700 characters may remain.
  EXPECT_EQ(suspicious.plainText().find(std::string(601, 'x')), std::string::npos);
  EXPECT_NE(suspicious.plainText().find(std::string(500, 'x')), std::string::npos);
}

TEST_F(AnalysisRendererTests, BadgeIsTwoSpacesThenTheColouredWord) {
  const auto r = renderer();
  const ParagraphStyle para = InspectorRuns::paragraph(4, 4, 0, 0);
  const StyledText badge = r.badge("executable", WarningStyle::runsCode, para);
  // Of the three leading spaces, two are a plain gap and the third belongs to the tinted run. That
  // is why the badge's attributes are read at offset 2.
  EXPECT_EQ(badge.plainText(), "   \u26A0\uFE0E executable ");
  EXPECT_EQ(*badge.get<Font>(TextKey::font, 0), Font::system(12));
  // A null pointer means that the attribute isn't set, so the gap before the badge has no tint.
  EXPECT_EQ(badge.get<Color>(TextKey::backgroundColor, 0), nullptr);
  EXPECT_EQ(*badge.get<Font>(TextKey::font, 2), Font::system(11, FontWeight::semibold));
  EXPECT_EQ(*badge.get<Color>(TextKey::foregroundColor, 2), Color{ColorToken::runsCode});
  EXPECT_EQ(*badge.get<Color>(TextKey::backgroundColor, 2), Color{ColorToken::runsCodeTint});
  // Gap and badge both take the caller's paragraph style, so a badge can be appended to a heading
  // without altering its layout.
  EXPECT_EQ(paragraphAt(badge, 0), para);
  EXPECT_EQ(paragraphAt(badge, 2), para);
}

TEST_F(AnalysisRendererTests, NoteAndRowLines) {
  const auto r = renderer();
  const StyledText note = r.noteLine("A note.\n");
  EXPECT_EQ(*note.get<Font>(TextKey::font, 0), Font::system(12).withItalic());
  EXPECT_EQ(*note.get<Color>(TextKey::foregroundColor, 0), Color{ColorToken::secondaryLabel});
  EXPECT_EQ(paragraphAt(note, 0), InspectorRuns::paragraph(16, 16, 0, 2));

  const StyledText row = r.rowLine("Label:", "value");
  EXPECT_EQ(row.plainText(), "Label:\tvalue\n");
  EXPECT_EQ(*row.get<Color>(TextKey::foregroundColor, 0), Color{ColorToken::secondaryLabel});
  // "Label:" fills offsets 0 to 5 and the tab is at 6, so the value begins at 7.
  EXPECT_EQ(*row.get<Color>(TextKey::foregroundColor, 7), Color{ColorToken::label});
  EXPECT_EQ(*row.get<Font>(TextKey::font, 7), Font::system(12));
  // The tab stop and the head indent are both 126, so a long value wraps under its own first line
  // and not under the label.
  EXPECT_EQ(paragraphAt(row, 0), InspectorRuns::paragraph(16, 126, 0, 2, 126));
  EXPECT_EQ(paragraphAt(row, 7), paragraphAt(row, 0));
}

}  // namespace
}  // namespace letterwise
