/*
 * Checks how the Links section writes each link: the address on one line and, if there is anything
 * to report, the findings joined by " · " on a second. The tests fill LinkReport fields directly,
 * so they cover the wording and not the detection of lookalikes, trackers or rewritten addresses.
 * Notes on omitted links and on a scan that was cut short follow the list. No attribute that would
 * make a line clickable may appear.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;
using Source = LinkReport::Source;

// The defaults describe an ordinary web link in the HTML with no text set. It has nothing to
// report, so it renders as its address line alone.
LinkReport link(std::string url, Source source = Source::htmlLink, std::string scheme = "https") {
  LinkReport report;
  report.url = std::move(url);
  report.source = source;
  report.scheme = std::move(scheme);
  return report;
}

// An empty list gives a single sentence without the introduction that stands above listed links.
TEST(LinksSectionTests, EmptyBodies) {
  const auto r = renderer();
  MessageAnalysis analysis;
  const StyledText none = r.linksBody(analysis);
  EXPECT_EQ(none.plainText(), "No links.\n");
  EXPECT_EQ(paragraphAt(none, 0).spacingBefore, 0);

  // The note has to appear even when no link was found, because some may lie beyond the point
  // where the scan stopped.
  analysis.linksScanTruncated = true;
  const StyledText cut = r.linksBody(analysis);
  EXPECT_EQ(lines(cut), (std::vector<std::string>{
                            "No links.",
                            "The body is longer than the preview scans for links; links past that point are not "
                            "listed. Open the message in Letterwise for all of them.",
                        }));
  EXPECT_EQ(paragraphAt(cut, offsetOf(cut, "The body")).spacingBefore, 4);
}

// Every case renders one link in an analysis of its own; expected holds the address line and,
// where there are findings, the details line.
TEST(LinksSectionTests, OneLinkLineAndItsDetails) {
  struct Case {
    std::string name;
    LinkReport report;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;

  // Text identical to the address adds nothing, so there is no "shown as" and no second line.
  LinkReport plain = link("https://example.com/");
  plain.text = "https://example.com/";
  cases.push_back({"anchor showing its own address", plain, {"https://example.com/"}});

  // U+00E9 in the address and "e" plus U+0301 in the text are canonically equivalent, so the
  // comparison must not work on raw bytes.
  LinkReport composed = link("https://example.com/caf\u00E9");
  composed.text = "https://example.com/cafe\u0301";  // the same text in another normal form
  cases.push_back({"text equal in another normal form", composed, {"https://example.com/café"}});

  // The count goes on the address line, not into the details. The case with every finding sets it
  // to 1 and expects no "×1".
  LinkReport counted = link("https://example.com/a");
  counted.occurrences = 3;
  cases.push_back({"three occurrences", counted, {"https://example.com/a   ×3"}});

  // mailto is accepted without a remark on its scheme; ftp in the next case gets one.
  cases.push_back({"mailto in the plain text",
                   link("mailto:ann@example.com", Source::plainText, "mailto"),
                   {"mailto:ann@example.com", "in the plain text"}});
  cases.push_back({"ftp in the plain text",
                   link("ftp://files.example.com/", Source::plainText, "ftp"),
                   {"ftp://files.example.com/", "in the plain text · ftp: link, not a web address"}});

  // Sets every finding at once to fix their order in the output, which does not follow the order
  // of assignment here. The direction override in the text must come out as ⟨U+202E⟩, or it would
  // reorder the characters around it. The host is explained because its readable and ASCII forms
  // differ.
  LinkReport everything = link("https://xn--exmple-cua.com/?u=1", Source::htmlText);
  everything.text = "Your \u202Eaccount";
  everything.host = "exämple.com";
  everything.asciiHost = "xn--exmple-cua.com";
  everything.rewrittenBy = "Gateway One, then Gateway Two";
  everything.originalURL = "https://bank.example/";
  everything.trackedBy = "Tracker";
  everything.shortener = "sho.rt";
  everything.ipHost = "192.0.2.1";
  everything.lookalike = "The host mixes Latin and Cyrillic letters.";
  everything.mismatchedTextHost = "bank.example";
  everything.scheme = "HTTPS";  // compared as written
  everything.occurrences = 1;
  cases.push_back(
      {"every finding",
       everything,
       {"https://xn--exmple-cua.com/?u=1",
        "shown as “Your ⟨U+202E⟩account” · in the HTML text · host exämple.com is xn--exmple-cua.com on the wire · "
        "rewritten by Gateway One, then Gateway Two; original: https://bank.example/ · through Tracker’s click "
        "tracking; the destination is not in the link · URL shortener (sho.rt) · host is the IP address 192.0.2.1 · "
        "The host mixes Latin and Cyrillic letters. · text shows bank.example; link goes to exämple.com · HTTPS: "
        "link, not a web address"}});

  // A rewriting gateway without an original address: the line has to say that the destination
  // cannot be recovered instead of printing an empty one.
  LinkReport unrecoverable = link("https://gw.example/x");
  unrecoverable.rewrittenBy = "Gateway";
  cases.push_back(
      {"gateway without the original",
       unrecoverable,
       {"https://gw.example/x", "rewritten by Gateway; the original destination is not recoverable from the link"}});

  // The sentence ends even where the destination's host reads as nothing.
  for (const auto& host : std::vector<std::optional<std::string>>{std::nullopt, ".."}) {
    // Runs once with no host at all and once with "..", which holds nothing but dots. Both must
    // end in the same words rather than leave "link goes to" unfinished.
    LinkReport nowhere = link("http://xn--/p");
    nowhere.text = "http://example.com/";
    nowhere.host = host;
    nowhere.mismatchedTextHost = "example.com";
    cases.push_back({"no readable host",
                     nowhere,
                     {"http://xn--/p",
                      "shown as “http://example.com/” · text shows example.com; link goes to an "
                      "address with no readable host"}});
  }

  // U+2024 is a single dot that looks like a full stop. Being visible, it stays as it is in the
  // quoted text; textDisguised makes the sentence say how the text came to show bank.com.
  LinkReport disguised = link("https://evil.example/");
  disguised.text = "https://bank\u2024com/";
  disguised.host = "evil.example";
  disguised.mismatchedTextHost = "bank.com";
  disguised.textDisguised = true;
  cases.push_back({"disguised text",
                   disguised,
                   {"https://evil.example/",
                    "shown as “https://bank\u2024com/” · text shows bank.com through "
                    "invisible or look-alike characters; link goes to evil.example"}});

  // An empty scheme must not produce a remark such as ": link, not a web address".
  cases.push_back(
      {"no scheme", link("www.example.com", Source::plainText, ""), {"www.example.com", "in the plain text"}});

  const auto r = renderer();
  for (const auto& c : cases) {
    MessageAnalysis analysis;
    analysis.links = {c.report};
    auto all = lines(r.linksBody(analysis));
    // Stops here on an empty result, because front() and erase() below need at least one line.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front(),
              "Every link, as text. Nothing here can be clicked, and none of them was followed or looked up.");
    // The introduction is the same for all cases; with it gone, only the lines of the one link are
    // left to compare.
    all.erase(all.begin());
    EXPECT_EQ(all, c.expected) << c.name;
  }
}

// One link has details and the other has none, so both kinds of line go through the attribute
// check.
TEST(LinksSectionTests, LinesAreNeverClickable) {
  MessageAnalysis analysis;
  LinkReport report = link("https://example.com/");
  report.source = Source::htmlText;
  analysis.links = {report, link("https://example.org/")};
  const StyledText body = renderer().linksBody(analysis);
  // A list of what is allowed, not of what is forbidden: any key beyond font, colour and paragraph
  // style fails, including a link, cursor or toggle added later.
  for (const auto& run : body.runs())
    for (const auto& [key, value] : run.attributes->items())
      EXPECT_TRUE(key == TextKey::font || key == TextKey::foregroundColor || key == TextKey::paragraphStyle) << key;

  const std::size_t line = offsetOf(body, "https://example.com/");
  EXPECT_EQ(*body.get<Font>(TextKey::font, line), Font::monospaced(11));
  EXPECT_EQ(paragraphAt(body, line).spacingBefore, 4);
  // The address starts at 16 and its details at 32, which sets the findings visibly under their
  // link.
  EXPECT_EQ(paragraphAt(body, line).firstLineHeadIndent, 16);
  const std::size_t details = offsetOf(body, "in the HTML text");
  EXPECT_EQ(*body.get<Font>(TextKey::font, details), Font::system(12));
  EXPECT_EQ(*body.get<Color>(TextKey::foregroundColor, details), Color{ColorToken::secondaryLabel});
  EXPECT_EQ(paragraphAt(body, details).headIndent, 32);
}

// Covers singular and plural, with the limit taken from the analysis and written into the
// sentence.
TEST(LinksSectionTests, OmittedLinksNameTheLimit) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {1,
       "1 more distinct link is not listed in the preview (limit 250). Open the message in Letterwise for all of "
       "them."},
      {2,
       "2 more distinct links are not listed in the preview (limit 250). Open the message in Letterwise for all "
       "of them."},
  };
  for (const auto& [omitted, note] : cases) {
    MessageAnalysis analysis;
    analysis.limits = AnalysisLimits::preview;
    analysis.links = {link("https://example.com/")};
    analysis.linksOmitted = omitted;
    // Both notes apply at once. The four lines are then the introduction, the address, the omitted
    // links and the cut scan, in that order.
    analysis.linksScanTruncated = true;
    const auto all = lines(renderer().linksBody(analysis));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[2], note);
    EXPECT_TRUE(all[3].starts_with("The body is longer")) << all[3];
  }

  // Limits left at their default print as 0. With no link listed, the omitted count alone is
  // enough to bring up the note.
  MessageAnalysis unlimited;
  unlimited.linksOmitted = 5;
  EXPECT_NE(renderer().linksBody(unlimited).plainText().find("(limit 0)"), std::string::npos);
}

}  // namespace
}  // namespace letterwise
