/*
 * Pins the text and the attributes of the inspector card in its collapsed, expanded and fixed
 * states. The tests fill a MessageAnalysis, and where needed a ParsedMessage, by hand, so no
 * message is parsed and no engine runs. They render it with card(), compare the output line by
 * line, and probe attributes at offsets looked up by visible text. The verdict table skips
 * rendering and calls the static functions that supply the authentication wording. Lines are
 * addressed by index, so a row added to the card shifts the expectations of several tests.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

// One record with three passes. The header.d property is what the recorded line prints in brackets
// after dkim=pass. topmostAppearsInRoute keeps its default, with which no remark about the
// receiving server is expected.
MessageAnalysis passingAnalysis() {
  MessageAnalysis analysis;
  analysis.authentication.records = {
      record("Authentication-Results", 0, "mx.example",
             {result("spf", "pass"), result("dkim", "pass", {{"header.d", "example.com"}}), result("dmarc", "pass")})};
  return analysis;
}

// With nothing recorded the card still has all three parts: flag count, authentication verdict and
// link count. Toggle, cursor and tooltip must each cover the line without a gap, although the font
// changes in the middle of it.
TEST(InspectorCardTests, CollapsedCardOfAnEmptyAnalysisIsOneClickableLine) {
  const auto r = renderer();
  const StyledText card = r.card(MessageAnalysis{}, ParsedMessage{}, InspectorCard::collapsed);
  // This line feed ends the boxed line; the second one, added in the comparison, is a paragraph of
  // its own that serves as the spacer.
  const std::string line = "▸ Message inspector   No flags · no authentication recorded · 0 links\n";
  EXPECT_EQ(card.plainText(), line + "\n");

  // Attribute ranges count UTF-16 units, not bytes: "▸" is three bytes in UTF-8 but one unit, so
  // line.size() would reach past the end of the line.
  const std::size_t lineLength = utf8ToUtf16(line).size();
  const TextRange whole{0, lineLength};
  EXPECT_EQ(card.longestEffectiveRange(InspectorKey::cardToggle, 0), whole);
  EXPECT_EQ(*card.get<bool>(InspectorKey::cardToggle, 0), true);
  EXPECT_EQ(card.longestEffectiveRange(TextKey::cursor, 0), whole);
  EXPECT_EQ(*card.get<Cursor>(TextKey::cursor, 0), Cursor::pointingHand);
  EXPECT_EQ(card.longestEffectiveRange(TextKey::toolTip, 0), whole);
  EXPECT_EQ(*card.get<std::string>(TextKey::toolTip, 0), AnalysisRenderer::howTo);

  const ParagraphStyle& para = paragraphAt(card, 0);
  // ASSERT rather than EXPECT, because the lines below index element 0, which is undefined on an
  // empty vector.
  ASSERT_EQ(para.textBlocks.size(), 1u);
  EXPECT_EQ(para.textBlocks[0].padding, EdgeInsets::all(6));
  EXPECT_EQ(para.textBlocks[0].background, (Color{ColorToken::quaternaryLabel, 0.08}));
  EXPECT_EQ(para.textBlocks[0].borderColor, Color{ColorToken::separator});
  EXPECT_EQ(para.textBlocks[0].border, EdgeInsets::all(1));
  EXPECT_EQ(*card.get<Font>(TextKey::font, 0), Font::system(12, FontWeight::semibold));
  const std::size_t flags = offsetOf(card, "No flags");
  EXPECT_EQ(*card.get<Font>(TextKey::font, flags), Font::system(12));
  EXPECT_EQ(*card.get<Color>(TextKey::foregroundColor, flags), Color{ColorToken::secondaryLabel});

  // The spacer after the box.
  const std::size_t spacer = lineLength;
  // lineLength is the first offset after the line, so it is the spacer's line feed. A null toggle
  // here proves that the clickable range stops with the box.
  EXPECT_EQ(card.get<bool>(InspectorKey::cardToggle, spacer), nullptr);
  EXPECT_EQ(*card.get<Font>(TextKey::font, spacer), Font::system(8));
  EXPECT_EQ(paragraphAt(card, spacer), InspectorRuns::paragraph(0, 0, 0, 4));
}

TEST(InspectorCardTests, CollapsedFlagCountIsAlwaysInTheSuspiciousColour) {
  const auto r = renderer();
  MessageAnalysis analysis;
  analysis.flags = {{Flag::Kind::attachmentExecutable, "The attachment is a program."}};
  const StyledText one = r.card(analysis, ParsedMessage{}, InspectorCard::collapsed);
  EXPECT_EQ(lines(one)[0], "▸ Message inspector   ⚑ 1 flag · no authentication recorded · 0 links");
  const std::size_t flag = offsetOf(one, "⚑ 1 flag");
  EXPECT_EQ(*one.get<Color>(TextKey::foregroundColor, flag), Color{ColorToken::suspicious});
  EXPECT_EQ(*one.get<Font>(TextKey::font, flag), Font::system(12, FontWeight::semibold));
  // The needle starts at the separator, so the suspicious colour must end right after the count
  // and not run into " · ".
  EXPECT_EQ(*one.get<Color>(TextKey::foregroundColor, offsetOf(one, " · no")), Color{ColorToken::secondaryLabel});

  analysis.flags.push_back({Flag::Kind::linkShortener, "A link goes through a shortener."});
  // summaryLine gives the bare count, here in the plural; the "⚑ " seen on the card is not part of
  // it.
  EXPECT_EQ(AnalysisRenderer::summaryLine(analysis).flags, "2 flags");
}

// Each case checks two wordings of the same facts: the short verdict, as on the collapsed line,
// and the full sentence, as in the "Recorded:" row of the open card.
TEST(InspectorCardTests, VerdictsAndRecordedLines) {
  struct Case {
    std::string name;
    MessageAnalysis analysis;
    std::string verdict;
    std::string recorded;
  };
  std::vector<Case> cases;
  // Only here does the verdict say that nothing is recorded. A single hop, an ARC record or a
  // Received-SPF header is enough to turn it into "no authentication results".
  cases.push_back(
      {"nothing", {}, "no authentication recorded", "No routing or authentication information in this file."});

  MessageAnalysis arcOnly;
  arcOnly.authentication.records = {record("ARC-Authentication-Results", 0, "relay.example", {result("spf", "pass")})};
  // False here must not add the remark about the receiving server, since there is no
  // Authentication-Results record whose server could be named.
  arcOnly.authentication.topmostAppearsInRoute = false;
  cases.push_back({"ARC only", arcOnly, "no authentication results",
                   "No Authentication-Results header; only ARC or copied results are recorded (see Authentication)."});

  MessageAnalysis spfOnly;
  // The value begins with "pass", yet the verdict must not become an SPF pass: the header is
  // mentioned as recorded and goes no further.
  spfOnly.authentication.receivedSPF = {"pass (example.org: domain of a@example.org designates 192.0.2.1)"};
  cases.push_back({"Received-SPF only", spfOnly, "no authentication results",
                   "No Authentication-Results header; a Received-SPF header is recorded (see Authentication)."});

  MessageAnalysis signedOnly;
  // The number goes into the sentence, while the verdict only says that the file is signed and not
  // verified.
  signedOnly.authentication.dkimSignatures = 2;
  cases.push_back({"signed only", signedOnly, "signed (DKIM), not verified",
                   "This file is signed (2 DKIM-Signature headers) but records no authentication results. Letterwise "
                   "checks no signature: they are recorded, not verified."});

  MessageAnalysis routeOnly;
  routeOnly.route.hops = {hop(1)};
  cases.push_back(
      {"route only", routeOnly, "no authentication results", "No authentication results are recorded in this file."});

  cases.push_back(
      {"all pass", passingAnalysis(), "SPF, DKIM, DMARC pass",
       "Authentication, as recorded — reported by mx.example: spf=pass · dkim=pass (example.com) · dmarc=pass"});

  MessageAnalysis mixed;
  // Several rules at once. The header name matches in lower case. Results are regrouped as dkim,
  // dmarc, arc, compauth, whatever their order in the record, and the unknown method "auth" is
  // dropped. A header.d of "NONE" prints no domain, while header.i stands in where there is no
  // header.d. Of the two dkim results, pass then fail, both are listed and the verdict says pass.
  // The second record only raises the count to "topmost of 2"; its spf=pass appears nowhere.
  mixed.authentication.records = {record("authentication-results", 3, std::nullopt,
                                         {result("dmarc", "fail"), result("dkim", "pass", {{"header.d", "NONE"}}),
                                          result("dkim", "fail", {{"header.i", "@signer.example"}}),
                                          result("compauth", "fail"), result("arc", "none"), result("auth", "pass")}),
                                  record("Authentication-Results", 7, "earlier.example", {result("spf", "pass")})};
  mixed.authentication.topmostAppearsInRoute = true;
  cases.push_back(
      {"mixed", mixed, "DKIM pass, DMARC fail",
       "Authentication, as recorded — reported without naming the reporting server (topmost of 2): dkim=pass · "
       "dkim=fail (@signer.example) · dmarc=fail · arc=none · compauth=fail"});

  MessageAnalysis noMethods;
  // The record has a result, but not one of a known method, so both wordings fall back to "no SPF,
  // DKIM or DMARC result". The false flag below adds the sentence that names the server.
  noMethods.authentication.records = {record("Authentication-Results", 0, "mx.example", {result("auth", "pass")})};
  noMethods.authentication.topmostAppearsInRoute = false;
  cases.push_back(
      {"no known method, not in route", noMethods, "no SPF, DKIM or DMARC result",
       "Authentication, as recorded — reported by mx.example: no SPF, DKIM or DMARC result. mx.example does "
       "not appear as a receiving server in this message’s Received headers."});

  MessageAnalysis loud;
  // A control character in the server name and a zero-width space in the value must be spelled out
  // as code points. The verdict lowers the case of the value, escape included (u+200b); the
  // recorded line keeps it as written.
  loud.authentication.records = {record("Authentication-Results", 0, "mx\x01", {result("spf", "PASS\u200B")})};
  cases.push_back({"hidden characters", loud, "SPF pass⟨u+200b⟩",
                   "Authentication, as recorded — reported by mx⟨U+0001⟩: spf=PASS⟨U+200B⟩"});

  // The name is streamed into both checks because a failure would otherwise not tell which row of
  // the table broke.
  for (const auto& c : cases) {
    EXPECT_EQ(AnalysisRenderer::authenticationSummary(c.analysis), c.verdict) << c.name;
    EXPECT_EQ(AnalysisRenderer::authenticationLine(c.analysis), c.recorded) << c.name;
  }
}

// The same analysis is rendered twice: the expanded card is checked row by row, and the fixed card
// only for its different heading and for having nothing to click.
TEST(InspectorCardTests, ExpandedAndFixedCardsListRowsAndNote) {
  const auto r = renderer();
  ParsedMessage message;
  message.from = MailAddress{"Ann Lee", "ann@example.com"};
  message.sender = MailAddress{std::nullopt, "list@example.com"};
  MessageAnalysis analysis = passingAnalysis();
  // Four addresses go in and three come out: "D" has no place in the expected From row.
  analysis.sender.replyTo = {{"A", "a@x.org"}, {std::nullopt, "b@x.org"}, {"C", "c@x.org"}, {"D", "d@x.org"}};
  // Inline parts are counted apart from the others: of three attachments one becomes inline below,
  // which gives "2 attachments (+1 inline image)".
  analysis.attachments.resize(3);
  analysis.attachments[1].inline_ = true;
  analysis.links.resize(1);

  const StyledText expanded = r.card(analysis, message, InspectorCard::expanded);
  // The last, empty entry is the spacer paragraph: lines() yields an empty string for a paragraph
  // that holds just its line feed.
  const std::vector<std::string> expected{
      "▾ Message inspector — what this file records. Nothing is looked up or verified online.",
      "From:\t“Ann Lee” <ann@example.com>  ·  sent by list@example.com  ·  replies to “A” <a@x.org>, b@x.org, “C” "
      "<c@x.org>",
      "Recorded:\tAuthentication, as recorded — reported by mx.example: spf=pass · dkim=pass (example.com) · "
      "dmarc=pass",
      "Contains:\t2 attachments (+1 inline image) · 1 link",
      "No flags. Flags point out specific things seen in this file; having none is not a verdict on the message.",
      "",
  };
  EXPECT_EQ(lines(expanded), expected);
  const std::size_t headingEnd = offsetOf(expanded, "From:");
  // "From:" opens the paragraph after the heading, so the toggle has to cover the heading with its
  // line feed and stop before the rows.
  EXPECT_EQ(expanded.longestEffectiveRange(InspectorKey::cardToggle, 0), (TextRange{0, headingEnd}));
  EXPECT_EQ(*expanded.get<Cursor>(TextKey::cursor, 0), Cursor::pointingHand);
  // Unlike the collapsed line, the open heading has no tooltip.
  EXPECT_EQ(expanded.get<std::string>(TextKey::toolTip, 0), nullptr);
  const ParagraphStyle& heading = paragraphAt(expanded, 0);
  ASSERT_EQ(heading.textBlocks.size(), 1u);
  EXPECT_EQ(heading.textBlocks[0].padding, EdgeInsets::all(10));
  EXPECT_EQ(heading.spacingAfter, 2);
  const ParagraphStyle& row = paragraphAt(expanded, headingEnd);
  // Both values must agree: the tab after the label moves the text to 64, and wrapped lines
  // continue at the same place.
  EXPECT_EQ(row.headIndent, 64);
  EXPECT_EQ(row.tabStop, 64);
  EXPECT_EQ(row.textBlocks, heading.textBlocks);  // one box around the card
  const std::size_t note = offsetOf(expanded, "No flags.");
  EXPECT_EQ(*expanded.get<Font>(TextKey::font, note), Font::system(12).withItalic());
  EXPECT_EQ(paragraphAt(expanded, note).spacingBefore, 4);
  EXPECT_EQ(paragraphAt(expanded, note).textBlocks, heading.textBlocks);

  const StyledText fixed = r.card(analysis, message, InspectorCard::fixed);
  EXPECT_EQ(lines(fixed)[0], "MESSAGE INSPECTOR — what this file records. Nothing is looked up or verified online.");
  // For an attribute that is absent, the longest range is the stretch without it. Covering the
  // whole text, together with the null value checked next, shows that no character of the fixed
  // card is a toggle.
  EXPECT_EQ(fixed.longestEffectiveRange(InspectorKey::cardToggle, 0), fixed.whole());
  EXPECT_EQ(fixed.get<bool>(InspectorKey::cardToggle, 0), nullptr);
  EXPECT_EQ(fixed.get<Cursor>(TextKey::cursor, 0), nullptr);
}

TEST(InspectorCardTests, FromLineAndContents) {
  const auto r = renderer();
  struct Case {
    std::string name;
    std::optional<MailAddress> from;
    std::vector<MailAddress> replyTo;
    std::string fromLine;
  };
  // A single reply-to is left out when it equals the From address exactly; a difference in case is
  // enough to show it. With two entries both are shown, even though the first repeats From. An
  // empty reply-to address without a From adds nothing.
  const Case cases[] = {
      {"no sender", std::nullopt, {}, "no sender recorded"},
      {"reply-to is From", MailAddress{"Ann", "ann@x.org"}, {{std::nullopt, "ann@x.org"}}, "“Ann” <ann@x.org>"},
      {"reply-to differs in case",
       MailAddress{"Ann", "ann@x.org"},
       {{std::nullopt, "Ann@x.org"}},
       "“Ann” <ann@x.org>  ·  replies to Ann@x.org"},
      {"reply-to without From", std::nullopt, {{std::nullopt, ""}}, "no sender recorded"},
      {"two reply-to",
       MailAddress{std::nullopt, "ann@x.org"},
       {{std::nullopt, "ann@x.org"}, {std::nullopt, "b@y.org"}},
       "ann@x.org  ·  replies to ann@x.org, b@y.org"},
  };
  for (const auto& c : cases) {
    ParsedMessage message;
    message.from = c.from;
    MessageAnalysis analysis;
    analysis.sender.replyTo = c.replyTo;
    EXPECT_EQ(lines(r.card(analysis, message, InspectorCard::fixed))[1], "From:\t" + c.fromLine) << c.name;
  }

  MessageAnalysis analysis;
  analysis.attachments.resize(1);
  // Omitted links count towards the total: none listed plus 3 omitted reads "3 links", with the
  // note about the limit.
  analysis.linksOmitted = 3;
  EXPECT_EQ(lines(r.card(analysis, {}, InspectorCard::fixed))[3],
            "Contains:\t1 attachment · 3 links (preview limit reached; see Links)");
  // Element 0 survives the resize, so elements 0 and 2 end up inline and only element 1 is an
  // ordinary attachment.
  analysis.attachments[0].inline_ = true;
  analysis.attachments.resize(3);
  analysis.attachments[2].inline_ = true;
  analysis.linksOmitted = 0;
  // A scan that was cut short brings up the limit note by itself, even with a count of 0.
  analysis.linksScanTruncated = true;
  EXPECT_EQ(lines(r.card(analysis, {}, InspectorCard::fixed))[3],
            "Contains:\t1 attachment (+2 inline images) · 0 links (preview limit reached; see Links)");
}

// The two flag kinds differ on purpose here, since the kind decides both the sign in front of the
// text and the tint behind it.
TEST(InspectorCardTests, EachFlagIsItsOwnBoxInsideTheCard) {
  const auto r = renderer();
  MessageAnalysis analysis;
  analysis.flags = {{Flag::Kind::attachmentExecutable, "First."}, {Flag::Kind::replyToOtherDomain, "Second."}};
  const StyledText card = r.card(analysis, {}, InspectorCard::expanded);
  const auto all = lines(card);
  // Heading, three rows, two flags and the spacer make seven; the flags replace the "No flags."
  // note and therefore start at index 4.
  ASSERT_EQ(all.size(), 7u);
  // U+FE0E after the warning sign asks for its text form instead of a colour emoji.
  EXPECT_EQ(all[4], "\u26A0\uFE0E\tFirst.");
  EXPECT_EQ(all[5], "\u2691\tSecond.");
  EXPECT_EQ(card.plainText().find("No flags"), std::string::npos);

  const auto& cardBlocks = paragraphAt(card, 0).textBlocks;
  const auto& first = paragraphAt(card, offsetOf(card, "First.")).textBlocks;
  const auto& second = paragraphAt(card, offsetOf(card, "Second.")).textBlocks;
  // Blocks are nested from the outside in: index 0 is the card's own box, index 1 the flag's.
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0], cardBlocks[0]);
  EXPECT_EQ(second[0], cardBlocks[0]);
  // The identities must differ, so that two neighbouring flags stay two boxes while sharing the
  // outer one.
  EXPECT_NE(first[1].identity, second[1].identity);
  EXPECT_EQ(first[1].background, Color{ColorToken::runsCodeTint});
  EXPECT_EQ(second[1].background, Color{ColorToken::suspiciousTint});
  EXPECT_EQ(first[1].margin.left, 0);
}

// Of the 300 flags, numbers 0 to 249 are listed and the other 300 - 250 = 50 are only counted in
// the note. The limits of the analysis keep their defaults, so the cap does not depend on setting
// them.
TEST(InspectorCardTests, WarningsStopAtTheCapWithANote) {
  MessageAnalysis analysis;
  for (int i = 0; i < 300; ++i)
    analysis.flags.push_back({Flag::Kind::attachmentExecutable, "Flag " + std::to_string(i) + "."});
  const StyledText card = renderer().card(analysis, {}, InspectorCard::expanded);
  const std::string text = card.plainText();
  // The tab before and the line feed after make this match a complete flag line, not a piece of
  // some other text.
  EXPECT_NE(text.find("\tFlag 249.\n"), std::string::npos);
  EXPECT_EQ(text.find("Flag 250."), std::string::npos);
  const auto all = lines(card);
  // The last entry is the empty spacer line, so the note is the one before it.
  EXPECT_EQ(all[all.size() - 2], "50 more warnings are not listed.");
  // The note stays inside the card's box.
  EXPECT_EQ(paragraphAt(card, offsetOf(card, "50 more")).textBlocks.front(), paragraphAt(card, 0).textBlocks.front());
  // Exactly 250 flags is the edge: all of them fit and the note must disappear.
  analysis.flags.resize(250);
  EXPECT_EQ(renderer().card(analysis, {}, InspectorCard::expanded).plainText().find("not listed"), std::string::npos);
}

}  // namespace
}  // namespace letterwise
