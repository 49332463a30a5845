/*
 * Checks the wording of hop durations and how the route part of a MessageAnalysis becomes lines of
 * styled text. Each route test fills in an analysis by hand and passes it to routeBody. It then
 * compares the plain lines, or looks up a piece of text by its offset and checks the font,
 * paragraph or tooltip there. The fixture exists for the locale test, which changes state that
 * outlives a single test.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "Inspector/InspectorFixtures.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

class RouteSectionTests : public ::testing::Test {
 protected:
  // Runs even after a failed expectation, so no later test in the process starts under de_DE. "C"
  // is the locale a C program starts in.
  void TearDown() override {
    locale::setCurrent(saved_);
    std::setlocale(LC_ALL, "C");
  }
  // Filled in when the fixture is constructed, before the test body can change the locale.
  std::string saved_ = locale::current();
};

TEST_F(RouteSectionTests, DurationsAreTheSameUnderEveryLocale) {
  // The unit is picked before rounding: 119.5 is still under 120, so it gives "120 s" rather than
  // "2 min", and 7199 / 60 = 119.98 gives "120 min". Hours start at 7200 and days at 172800, so
  // 1e7 / 86400 = 115.74 becomes "115.7 days". The sign also comes from the unrounded value, hence
  // a minus on -0.4, written as U+2212 and not as a hyphen.
  const std::pair<double, std::string_view> cases[] = {
      {0, "0 s"},          {119.5, "120 s"},    {7199, "120 min"},      {7200, "2.0 h"},     {172800, "2.0 days"},
      {-90, "\u221290 s"}, {-0.4, "\u22120 s"}, {0.4, "0 s"},           {90, "90 s"},        {3600, "60 min"},
      {5400, "90 min"},    {9000, "2.5 h"},     {-7200, "\u22122.0 h"}, {1e7, "115.7 days"},
  };
  // German writes a decimal comma, so formatting that followed the locale would turn "2.0 h" into
  // "2,0 h".
  for (const char* name : {"en_US", "de_DE"}) {
    locale::setCurrent(name);
    std::setlocale(LC_ALL, (std::string(name) + ".UTF-8").c_str());  // may be missing; the result must not care
    for (const auto& [seconds, text] : cases)
      EXPECT_EQ(AnalysisRenderer::duration(seconds), text) << name << " " << seconds;
  }
}

TEST_F(RouteSectionTests, EmptyRoute) {
  const auto r = renderer();
  MessageAnalysis analysis;
  EXPECT_EQ(r.routeBody(analysis).plainText(), "No routing or authentication information in this file.\n");
  analysis.route.dateHeader = "Tue, 5 Mar 2024 13:07:09 +0000";
  // Zero is a recorded difference, unlike an unset one, so it still gets its row.
  analysis.route.firstHopAfterDate = 0;
  EXPECT_EQ(lines(r.routeBody(analysis)),
            (std::vector<std::string>{"No routing or authentication information in this file.",
                                      "Date header:\tTue, 5 Mar 2024 13:07:09 +0000",
                                      "Date vs first hop:\tfirst hop recorded 0 s after the Date header"}));

  // Each variant sets just one thing. Any of them is enough to replace the broad "no routing or
  // authentication" line with the narrower one about Received headers.
  for (int variant = 0; variant < 3; ++variant) {
    MessageAnalysis other;
    if (variant == 0) other.route.hopsOmitted = 1;
    if (variant == 1) other.authentication.records = {record("Authentication-Results", 0, "mx", {})};
    if (variant == 2) other.authentication.receivedSPF = {"pass"};
    EXPECT_EQ(r.routeBody(other).plainText(), "No Received headers in this file.\n") << variant;
  }
}

TEST_F(RouteSectionTests, HopsEarliestFirstWithTimesAndDelays) {
  const auto r = renderer();
  MessageAnalysis analysis;
  Hop first = hop(1);
  first.from = "laptop (unknown [192.168.1.5])";
  first.ip = "192.168.1.5";
  first.ipKind = IPAddress::Kind::privateNetwork;
  first.by = "smtp.example.org";
  first.with = "ESMTPSA";
  // 13:07:09 GMT on 5 March 2024, the time expected in the first heading.
  first.timestamp = Date::fromUnixSeconds(1709644029);
  Hop second = hop(2);
  second.from = "smtp.example.org ([203.0.113.9])";
  second.ip = "203.0.113.9";
  second.ipKind = IPAddress::Kind::publicAddress;
  second.with = "SMTP";  // without a "by" it is not shown
  // With no parsed timestamp the raw text is shown and marked unreadable. Its line break must come
  // out as a space, or the heading would split in two.
  second.rawTimestamp = "Tue, 32 Mar\n2024";
  second.delay = -90;
  Hop third = hop(3);
  third.from = "relay";
  third.ip = "198.51.100.7";  // no kind: no IP part
  third.by = "mx.example.net";
  // A zero delay prints "+0 s", while hop 5, which has no delay set, prints nothing after its
  // time.
  third.delay = 0;
  Hop fourth = hop(4);
  fourth.delay = 7200;
  analysis.route.hops = {first, second, third, fourth, hop(5)};
  analysis.route.originatingIP = RouteReport::Origin{"203.0.113.9", 2};
  // The sign turns into a word: -3600 reads "60 min before", with no minus.
  analysis.route.firstHopAfterDate = -3600;

  const StyledText body = r.routeBody(analysis);
  const std::vector<std::string> expected{
      "Earliest hop first, as recorded.",
      "Hop 1 · 2024-03-05 13:07:09 GMT",
      "from laptop (unknown [192.168.1.5])  — IP 192.168.1.5 (private network)",
      "by smtp.example.org with ESMTPSA",
      "Hop 2 · Tue, 32 Mar 2024 (unreadable date) · \u221290 s (earlier than the previous hop: the servers’ clocks "
      "disagree)",
      "from smtp.example.org ([203.0.113.9])  — IP 203.0.113.9",
      "Hop 3 · no time recorded · +0 s",
      "from relay",
      "by mx.example.net",
      "Hop 4 · no time recorded · +2.0 h",
      "Hop 5 · no time recorded",
      "First public IP:\t203.0.113.9 (hop 2) — as recorded, not looked up",
      "Date vs first hop:\tfirst hop recorded 60 min before the Date header",
  };
  EXPECT_EQ(lines(body), expected);

  // Offsets in the styled text count UTF-16 units, so the length is measured after conversion. The
  // tooltip must end exactly with the sentence and not reach the line break after it.
  const std::size_t introLength = utf8ToUtf16("Earliest hop first, as recorded.").size();
  EXPECT_EQ(body.longestEffectiveRange(TextKey::toolTip, 0), (TextRange{0, introLength}));
  EXPECT_EQ(*body.get<std::string>(TextKey::toolTip, 0),
            "Each server writes its own Received header; any written before the message reached the recipient’s "
            "servers can be invented by the sender.");
  EXPECT_EQ(body.get<std::string>(TextKey::toolTip, introLength), nullptr);

  const std::size_t heading = offsetOf(body, "Hop 1");
  EXPECT_EQ(*body.get<Font>(TextKey::font, heading), Font::system(12, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(body, heading), InspectorRuns::paragraph(16, 16, 4, 2));
  const std::size_t detail = offsetOf(body, "from laptop");
  EXPECT_EQ(*body.get<Font>(TextKey::font, detail), Font::monospaced(11));
  EXPECT_EQ(paragraphAt(body, detail), InspectorRuns::paragraph(32, 32, 0, 2));
  EXPECT_EQ(paragraphAt(body, offsetOf(body, "First public IP")), InspectorRuns::paragraph(16, 126, 0, 2, 126));
}

TEST_F(RouteSectionTests, OmittedHopsAndNoPublicAddress) {
  const auto r = renderer();
  MessageAnalysis analysis;
  // 13 to 62 is 50 hops, numbered as if the 12 omitted ones came first.
  for (int i = 13; i <= 62; ++i) analysis.route.hops.push_back(hop(i));
  analysis.route.hopsOmitted = 12;
  const auto all = lines(r.routeBody(analysis));
  // Intro, notice of omitted hops, 50 headings and the public IP row make 53. The assertion stops
  // the test before the indexing below could run past the end.
  ASSERT_EQ(all.size(), 53u);
  EXPECT_EQ(all[1],
            "Only the 50 most recent Received headers are shown in the preview; 12 earlier ones are not. Open the "
            "message in Letterwise for all of them.");
  EXPECT_EQ(all[2], "Hop 13 · no time recorded");
  EXPECT_EQ(all.back(),
            "First public IP:\tnone recorded (every recorded address is private or reserved, or none is recorded)");
  // The summary counts omitted hops too: 50 + 12 = 62.
  EXPECT_EQ(AnalysisRenderer::summary(InspectorSection::route, analysis), " (62 hops)");
}

}  // namespace
}  // namespace letterwise
