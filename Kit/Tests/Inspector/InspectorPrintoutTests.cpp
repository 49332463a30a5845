/*
 * Checks the printed form of the inspector: the fixed card followed by the sections, unfolded and
 * in order. The expected text is assembled from the renderer's own card(), senderBody() and
 * standalone(), so the test covers how inspectorPrintout joins them and leaves their wording to
 * other tests.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"
#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

TEST(InspectorPrintoutTests, FixedCardThenEachSectionUnderItsHeading) {
  const auto r = renderer();
  ParsedMessage message;
  message.from = MailAddress{std::nullopt, "ann@example.com"};
  MessageAnalysis analysis;
  analysis.authentication.records = {record("Authentication-Results", 0, "mx.example", {result("spf", "pass")})};
  analysis.route.hops = {hop(1), hop(2)};

  const StyledText text = inspectorPrintout(r, analysis, message);
  const auto all = lines(text);
  // Nothing can be clicked where it is printed: the card has its fixed form and no toggle.
  EXPECT_EQ(all.front(), "MESSAGE INSPECTOR — what this file records. Nothing is looked up or verified online.");
  EXPECT_EQ(text.get<bool>(InspectorKey::cardToggle, 0), nullptr);
  std::vector<std::string> headings;
  // "Sender" has no count and must match the whole line; the others match up to the bracket, so a
  // count that is wrong still shows up in the comparison.
  for (const auto& line : all)
    if (line == "Sender" || line.starts_with("Authentication (") || line.starts_with("Route (") ||
        line.starts_with("Attachments (") || line.starts_with("Links (") || line.starts_with("All headers ("))
      headings.push_back(line);
  EXPECT_EQ(headings, (std::vector<std::string>{"Sender", "Authentication (1)", "Route (2 hops)", "Attachments (0)",
                                                "Links (0)", "All headers (0)"}));

  StyledText expected = r.card(analysis, message, InspectorCard::fixed);
  // Taken before anything is appended, so it is the offset at which the Sender heading starts.
  const std::size_t sender = expected.length();
  expected.append(StyledText("Sender\n"));
  expected.append(r.senderBody(analysis, message));
  EXPECT_EQ(text.plainText().substr(0, expected.plainText().size()), expected.plainText());
  EXPECT_EQ(*text.get<Font>(TextKey::font, sender), Font::system(14, FontWeight::semibold));
  EXPECT_EQ(text.get<std::string>(InspectorKey::toggle, sender), nullptr);
  // The beginning was compared above; the headers section, complete with its heading, must be the
  // very end.
  EXPECT_TRUE(text.plainText().ends_with(r.standalone(InspectorSection::headers, analysis, message).plainText()));
}

}  // namespace
}  // namespace letterwise
