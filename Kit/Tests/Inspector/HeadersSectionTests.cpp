/*
 * Checks the headers section, which runs from the Message-ID and client rows through the structure
 * outline to the header rows and the parse warnings. Most tests call headersBody() with an
 * analysis filled in by hand and compare its lines, often just the last one, where the notes on
 * omitted headers stand. Parse warnings are held by the ParsedMessage and not by the analysis, so
 * their test goes through body(), which takes both. The rewording of a single warning is tested
 * directly on warningSentence().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

TEST(HeadersSectionTests, NothingRecorded) {
  struct Case {
    MailFormat format;
    std::string note;
  };
  // The note depends on the format: msg and oft share one explanation, tnef has its own, and eml
  // and mht get the short sentence.
  const Case cases[] = {
      {MailFormat::msg,
       "No Internet headers in this file. Outlook keeps them only for messages that arrived over the Internet."},
      {MailFormat::oft,
       "No Internet headers in this file. Outlook keeps them only for messages that arrived over the Internet."},
      {MailFormat::tnef,
       "No Internet headers in this file. A winmail.dat holds what Outlook wrapped, not the email it "
       "arrived in."},
      {MailFormat::eml, "No headers in this file."},
      {MailFormat::mht, "No headers in this file."},
  };
  for (const auto& c : cases) {
    MessageAnalysis analysis;
    analysis.format = c.format;
    analysis.structureTruncated = true;  // without an outline there is nothing to say it cut
    const StyledText body = renderer().headersBody(analysis);
    EXPECT_EQ(lines(body), (std::vector<std::string>{"Message-ID:\tnone recorded", "Sending client:\tnot recorded",
                                                     "Headers, in file order", c.note}))
        << toString(c.format);
    // The capital letter and the space matter, as "none recorded" and "not recorded" stand earlier
    // in the body.
    const std::size_t note = offsetOf(body, "No ");
    EXPECT_TRUE(body.get<Font>(TextKey::font, note)->italic);
    EXPECT_EQ(paragraphAt(body, note).firstLineHeadIndent, 32);
  }
}

TEST(HeadersSectionTests, OutlineAndHeaderRows) {
  MessageAnalysis analysis;
  analysis.messageID = "<id@example.com>";
  analysis.client = "Mailer 1.0";
  // Depths are taken as given: the last entry goes from 1 to 3 without a parent at 2 and is still
  // listed, further in.
  analysis.structure = {{0, "multipart/mixed"}, {1, "text/plain"}, {3, "image/png \u202Ename"}};
  analysis.structureTruncated = true;
  // The name is 7 + 60 = 67 characters long. Names are cut at 60, which leaves 53 of the n's and a
  // note about the other 7. The colon follows the note.
  analysis.headers = {{"From", "Ann <ann@example.com>"}, {"X-Long-" + std::string(60, 'n'), "v"}};
  // The total equals the number of listed headers, so no line about omitted ones is expected at
  // the end.
  analysis.headersTotal = 2;
  const StyledText body = renderer().headersBody(analysis);
  EXPECT_EQ(lines(body), (std::vector<std::string>{
                             "Message-ID:\t<id@example.com>",
                             "Sending client:\tMailer 1.0",
                             "Structure",
                             "multipart/mixed",
                             "text/plain",
                             "image/png ⟨U+202E⟩name",
                             "More parts than the preview lists; open the message in Letterwise for all of them.",
                             "Headers, in file order",
                             "From:\tAnn <ann@example.com>",
                             "X-Long-" + std::string(53, 'n') + "… (7 more characters not shown):\tv",
                         }));

  const std::size_t deepest = offsetOf(body, "image/png");
  EXPECT_EQ(paragraphAt(body, deepest).firstLineHeadIndent, 74);
  EXPECT_EQ(paragraphAt(body, deepest).headIndent, 74);
  EXPECT_EQ(*body.get<Font>(TextKey::font, deepest), Font::monospaced(11));
  const std::size_t structure = offsetOf(body, "Structure");
  EXPECT_EQ(*body.get<Font>(TextKey::font, structure), Font::system(12, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(body, structure).spacingBefore, 4);
  EXPECT_EQ(paragraphAt(body, offsetOf(body, "Headers, in")).spacingBefore, 6);
  EXPECT_EQ(paragraphAt(body, offsetOf(body, "Message-ID")).tabStop, 126);

  const std::size_t row = offsetOf(body, "From:");
  EXPECT_EQ(paragraphAt(body, row).firstLineHeadIndent, 32);
  // Header rows start at 32 but have their values at 202, a label column of 170 that is wider than
  // the 110 of the Message-ID row.
  EXPECT_EQ(paragraphAt(body, row).headIndent, 202);
  EXPECT_EQ(paragraphAt(body, row).tabStop, 202);
  EXPECT_EQ(*body.get<Color>(TextKey::foregroundColor, row), Color{ColorToken::secondaryLabel});
  EXPECT_EQ(*body.get<Font>(TextKey::font, offsetOf(body, "Ann <")), Font::monospaced(11));
}

TEST(HeadersSectionTests, TheOutlineStopsAtItsCapAndCountsTheRest) {
  // The sizes are the cap itself, one above it for the singular wording, and a count far above it,
  // where 31000 - 250 leaves 30750 parts unlisted.
  for (const std::size_t parts : {std::size_t{250}, std::size_t{251}, std::size_t{31000}}) {
    MessageAnalysis analysis;
    for (std::size_t i = 1; i <= parts; ++i) analysis.structure.push_back({1, "Attachment " + std::to_string(i) + ": file"});
    const std::vector<std::string> shown = lines(renderer().headersBody(analysis));
    const auto outlined = std::count_if(shown.begin(), shown.end(),
                                        [](const std::string& line) { return line.starts_with("Attachment "); });
    EXPECT_EQ(outlined, std::min<std::size_t>(parts, 250)) << parts;
    // Takes the line just before the headers' heading. That is the note when parts were left out,
    // and otherwise the last outline entry.
    const auto note = std::find(shown.begin(), shown.end(), "Headers, in file order") - 1;
    if (parts == 250)
      EXPECT_EQ(*note, "Attachment 250: file");
    else
      EXPECT_EQ(*note, std::to_string(parts - 250) + (parts == 251 ? " more part is" : " more parts are") + " not listed.");
  }
}

TEST(HeadersSectionTests, ValuesAreCutAtTheLimit) {
  MessageAnalysis analysis;
  analysis.headers = {{"Subject", std::string(30, 'x')}};
  analysis.headersTotal = 1;
  // Under the default limit, 30 characters pass uncut.
  EXPECT_EQ(lines(renderer().headersBody(analysis)).back(), "Subject:\t" + std::string(30, 'x'));
  // The limit is read from the analysis: with 10, the same value keeps 10 characters and reports
  // the other 20.
  analysis.limits.maxHeaderValueCharacters = 10;
  EXPECT_EQ(lines(renderer().headersBody(analysis)).back(),
            "Subject:\t" + std::string(10, 'x') + "… (20 more characters not shown)");
}

TEST(HeadersSectionTests, HeadersLeftOut) {
  // The note counts the total minus the listed headers, so 612 - 500 gives 112. Its wording stays
  // plural for one. When the two numbers are equal there is no note, and the last header row ends
  // the section.
  const std::tuple<int, int, std::string> cases[] = {
      {500, 612,
       "112 more headers are not shown or inspected in the preview (limit 500). Open the message in Letterwise for all "
       "of them."},
      {500, 501,
       "1 more headers are not shown or inspected in the preview (limit 500). Open the message in Letterwise for all "
       "of them."},
      {3, 3, "h3:\tv"},
  };
  for (const auto& [kept, total, last] : cases) {
    MessageAnalysis analysis;
    for (int i = 1; i <= kept; ++i) analysis.headers.push_back({"h" + std::to_string(i), "v"});
    analysis.headersTotal = total;
    EXPECT_EQ(lines(renderer().headersBody(analysis)).back(), last) << total;
  }
}

// The reader's sentences close the section, each on its line, hidden characters shown; a
// message read without any adds nothing.
TEST(HeadersSectionTests, ParseWarningsCloseTheSection) {
  MessageAnalysis analysis;
  analysis.headers = {{"Subject", "Hi"}};
  analysis.headersTotal = 1;
  ParsedMessage message;
  const StyledText plain = renderer().body(InspectorSection::headers, analysis, message);
  // With no warnings the two calls must agree completely, so not even the "Parse warnings" heading
  // may appear.
  EXPECT_EQ(plain.plainText(), renderer().headersBody(analysis).plainText());
  message.warnings = {"message/rfc822 parts nested deeper than 32; the innermost is listed as an attachment.",
                      "a\u202Eb.txt: winmail.dat attachments nested deeper than 16; not expanded."};
  const StyledText body = renderer().body(InspectorSection::headers, analysis, message);
  const std::vector<std::string> all = lines(body);
  // The range below starts three lines before the end, which would be out of bounds in a shorter
  // body.
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 3, all.end()),
            (std::vector<std::string>{
                "Parse warnings",
                "message/rfc822 parts nested deeper than 32; the innermost is listed as an attachment.",
                "a⟨U+202E⟩b.txt: winmail.dat attachments nested deeper than 16; not expanded.",
            }));
  EXPECT_EQ(paragraphAt(body, offsetOf(body, "message/rfc822")).firstLineHeadIndent, 32);
}

// A warning about a part of an Outlook file names the part by its place, never by the
// reader's own id for it.
TEST(HeadersSectionTests, WarningsNamePartsByTheirPlaces) {
  // Builds an id sixteen messages deep: msg-0-att0-msg-att1-msg and so on up to att15. The
  // two-digit steps are there to show that whole numbers are read and not single digits.
  std::string deep = "msg-0";
  for (int i = 0; i < 16; ++i) deep += "-att" + std::to_string(i) + "-msg";
  // In an id, "-attN" is an attachment and a following "-msg" steps into the message it holds. N
  // counts from 0 and the sentence from 1, so att0-msg-att1-msg-att3 becomes attachment 1 › 2,
  // then attachment 4. One level of nesting is worded "attached as", while deeper ones give the
  // depth and the path.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"msg-0: the named-property map is damaged", "The message: the named-property map is damaged"},
      {"msg-0-att1: attachment \"x\" has no data; skipped", "Attachment 2: attachment \"x\" has no data; skipped"},
      {"msg-0-att0-msg: compressed RTF body could not be decoded",
       "The message attached as attachment 1: compressed RTF body could not be decoded"},
      {"msg-0-att0-msg-att1-msg-att3: attachment claims an embedded message",
       "The message nested 2 deep (attachment 1 \u203A 2), its attachment 4: attachment claims an embedded message"},
      {deep + ": embedded messages nested deeper than 16; not recursing",
       "The message nested 16 deep (attachment 1 \u203A 2 \u203A 3 \u203A 4 \u203A 5 \u203A 6 \u203A 7 \u203A 8 "
       "\u203A 9 \u203A 10 \u203A 11 \u203A 12 \u203A 13 \u203A 14 \u203A 15 \u203A 16): embedded messages "
       "nested deeper than 16; not recursing"},
      {"msg-0-attx: odd", "msg-0-attx: odd"},
      {"msg-00: odd", "msg-00: odd"},
      {"a.txt: winmail.dat attachments nested deeper than 16", "a.txt: winmail.dat attachments nested deeper than 16"},
  };
  // The last three cases must come back unchanged: "attx" has no number, "msg-00" isn't the
  // reader's form, and a file name is no id at all.
  for (const auto& [warning, shown] : cases) EXPECT_EQ(AnalysisRenderer::warningSentence(warning), shown) << warning;
}

}  // namespace
}  // namespace letterwise
