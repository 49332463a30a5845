/*
 * Checks the authentication section, from the sentences shown when nothing is recorded to the full
 * list of records and Received-SPF values. Tests fill in a MessageAnalysis by hand and compare the
 * body's lines. The route matters as well: whether hops exist selects the empty sentence, and
 * topmostAppearsInRoute decides whether a notice about the reporting server appears.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

// Opens the body whenever at least one record or Received-SPF value is listed.
const std::string topFirst = "Shown top first, as recorded; Letterwise checks none of them.";

TEST(AuthenticationSectionTests, EmptyStates) {
  const auto r = renderer();
  MessageAnalysis analysis;
  EXPECT_EQ(r.authenticationBody(analysis).plainText(), "No routing or authentication information in this file.\n");
  // Omitted hops count as routing information even while the hop list is empty, so the broader
  // sentence no longer applies. The count is then reset to show that a listed hop has the same
  // effect.
  analysis.route.hopsOmitted = 2;
  EXPECT_EQ(r.authenticationBody(analysis).plainText(), "No authentication results are recorded in this file.\n");
  analysis.route.hopsOmitted = 0;
  analysis.route.hops = {hop(1)};
  const StyledText body = r.authenticationBody(analysis);
  EXPECT_EQ(body.plainText(), "No authentication results are recorded in this file.\n");
  EXPECT_EQ(*body.get<Font>(TextKey::font, 0), Font::system(12).withItalic());
  // A signed file without results is not said to hold nothing, with or without a route.
  for (const bool routed : {false, true}) {
    MessageAnalysis signedOnly;
    if (routed) signedOnly.route.hops = {hop(1)};
    // A signature changes the sentence whether or not there is a route. The route section must not
    // claim that the file holds nothing either.
    signedOnly.authentication.dkimSignatures = 1;
    EXPECT_EQ(r.authenticationBody(signedOnly).plainText(),
              "This file is signed (a DKIM-Signature header) but records no authentication results. Letterwise "
              "checks no signature: it is recorded, not verified.\n");
    EXPECT_EQ(r.routeBody(signedOnly).plainText().find("No routing or authentication"), std::string::npos);
  }
}

TEST(AuthenticationSectionTests, RecordsTopFirstWithTheTopmostMarked) {
  const auto r = renderer();
  MessageAnalysis analysis;
  // One property more than a result line shows: p1 to p8 appear, while p9 is dropped without a
  // note.
  std::vector<AuthResult::Property> nine;
  for (int i = 1; i <= 9; ++i) nine.push_back({"p" + std::to_string(i), "v"});
  // The topmost mark goes to the first Authentication-Results record, although an ARC record
  // stands above it. The third record's lower-case name is printed as recorded, and its missing
  // server and results each get wording of their own.
  analysis.authentication.records = {
      record("ARC-Authentication-Results", 0, "arc.example", {result("spf", "pass")}),
      record("Authentication-Results", 1, "mx\x01.example",
             {result("spf", "pass", {{"smtp.mailfrom", "a@example.com"}}), result("dkim", "fail", nine)}),
      record("authentication-results", 2, std::nullopt, {}),
  };
  analysis.authentication.records[0].arcInstance = 2;
  // The tab is rendered as a space, whereas the control character in the server name above is
  // spelled out as a code point.
  analysis.authentication.receivedSPF = {"pass (domain\tof a@example.com)"};
  // Only an explicit false brings up the notice that names the server; the last test covers the
  // unset value.
  analysis.authentication.topmostAppearsInRoute = false;

  const StyledText body = r.authenticationBody(analysis);
  const std::vector<std::string> expected{
      topFirst,
      "mx⟨U+0001⟩.example, which wrote the topmost result, does not appear as a receiving server (“by”) in the "
      "Received "
      "headers.",
      "ARC-Authentication-Results (ARC set 2) — reported by arc.example",
      "spf=pass",
      "Topmost Authentication-Results — reported by mx⟨U+0001⟩.example",
      "spf=pass   smtp.mailfrom=a@example.com",
      "dkim=fail   p1=v  p2=v  p3=v  p4=v  p5=v  p6=v  p7=v  p8=v",
      "authentication-results — no reporting server named",
      "no results recorded",
      "Received-SPF",
      "pass (domain of a@example.com)",
  };
  EXPECT_EQ(lines(body), expected);

  // Attribute ranges count UTF-16 units, so the length is converted first. The tool tip has to
  // cover the opening sentence exactly, without its line break.
  const std::size_t introLength = utf8ToUtf16(topFirst).size();
  EXPECT_EQ(body.longestEffectiveRange(TextKey::toolTip, 0), (TextRange{0, introLength}));
  EXPECT_NE(body.get<std::string>(TextKey::toolTip, 0)->find("can put anything in a header."), std::string::npos);

  const std::size_t heading = offsetOf(body, "Topmost");
  EXPECT_EQ(*body.get<Font>(TextKey::font, heading), Font::system(12, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(body, heading), InspectorRuns::paragraph(16, 16, 4, 2));
  const std::size_t resultLine = offsetOf(body, "dkim=fail");
  // Recorded results are monospaced. The placeholder for an empty record uses the system font in
  // the secondary colour, so it doesn't pass for recorded text.
  EXPECT_EQ(*body.get<Font>(TextKey::font, resultLine), Font::monospaced(11));
  EXPECT_EQ(paragraphAt(body, resultLine), InspectorRuns::paragraph(32, 32, 0, 2));
  const std::size_t empty = offsetOf(body, "no results recorded");
  EXPECT_EQ(*body.get<Font>(TextKey::font, empty), Font::system(12));
  EXPECT_EQ(*body.get<Color>(TextKey::foregroundColor, empty), Color{ColorToken::secondaryLabel});
}

TEST(AuthenticationSectionTests, ArcOnlyAndReceivedSpfOnlyHaveNoTopmost) {
  const auto r = renderer();
  MessageAnalysis arcOnly;
  arcOnly.authentication.records = {record("ARC-Authentication-Results", 0, "arc.example", {result("dkim", "pass")})};
  // The value is false, yet no notice may appear, because an ARC record is never the topmost
  // result.
  arcOnly.authentication.topmostAppearsInRoute = false;
  EXPECT_EQ(lines(r.authenticationBody(arcOnly)),
            (std::vector<std::string>{topFirst, "ARC-Authentication-Results — reported by arc.example", "dkim=pass"}));

  MessageAnalysis spfOnly;
  // Each value gets its own heading, in the order given, and neither adds to the count after the
  // section's title.
  spfOnly.authentication.receivedSPF = {"pass", "softfail"};
  EXPECT_EQ(lines(r.authenticationBody(spfOnly)),
            (std::vector<std::string>{topFirst, "Received-SPF", "pass", "Received-SPF", "softfail"}));
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::authentication, spfOnly), "");

  MessageAnalysis inRoute;  // an unknown answer is no warning
  inRoute.authentication.records = {record("Authentication-Results", 0, "mx.example", {})};
  // Index 1 comes right after the opening sentence, where the notice would stand if there were
  // one.
  EXPECT_EQ(lines(r.authenticationBody(inRoute))[1], "Topmost Authentication-Results — reported by mx.example");
}

}  // namespace
}  // namespace letterwise
