/*
 * Checks the rows that senderBody writes about who sent a message, and their styles. The body
 * draws on two sources: From and Sender come from the parsed message, while Reply-To, Return-Path
 * and the closing notes come from the analysis. The first test runs a table of such pairs and
 * compares whole lists of lines, so a missing, extra or misplaced row fails.
 */
#include <gtest/gtest.h>

#include "Inspector/InspectorFixtures.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;

TEST(SenderSectionTests, RowsForWhatTheMessageRecords) {
  const auto r = renderer();
  struct Case {
    std::string name;
    ParsedMessage message;
    SenderIdentity sender;
    std::vector<std::string> expected;
  };
  std::vector<Case> cases;

  SenderIdentity analysed;
  analysed.sender = MailAddress{"Recorded", "recorded@x.org"};  // the parsed message decides
  cases.push_back({"nothing recorded",
                   {},
                   analysed,
                   {"From:\tnot recorded in this file", "Sender:\tnone (the From address sent it)",
                    "Reply-To:\tnone (replies go to From)", "Return-Path:\tnot recorded in this file"}});

  ParsedMessage full;
  // U+202E reverses the direction of the text after it, so the display name must show it as a
  // visible code and not let it act.
  full.from = MailAddress{"Ann \u202ELee", "ann@example.com"};
  full.sender = MailAddress{"List", "list@example.com"};
  SenderIdentity identity;
  // All four addresses are listed in order. The one without a name appears bare, with no quotes or
  // angle brackets.
  identity.replyTo = {{"A", "a@x.org"}, {std::nullopt, "b@x.org"}, {"C", "c@x.org"}, {"D", "d@x.org"}};
  // An empty return path is a recorded value and is shown as it stands, unlike an unset one, which
  // reads "not recorded in this file".
  identity.returnPath = "<>";
  identity.notes = {"The Sender differs from the From address.", "Replies go elsewhere."};
  cases.push_back(
      {"everything",
       full,
       identity,
       {"Display name:\t“Ann ⟨U+202E⟩Lee”", "From address:\tann@example.com", "Sender:\t“List” <list@example.com>",
        "Reply-To:\t“A” <a@x.org>, b@x.org, “C” <c@x.org>, “D” <d@x.org>", "Return-Path:\t<>",
        "The Sender differs from the From address.", "Replies go elsewhere."}});

  ParsedMessage nameless;
  nameless.from = MailAddress{std::nullopt, "ann@example.com"};
  cases.push_back({"no display name",
                   nameless,
                   {},
                   {"Display name:\tnone", "From address:\tann@example.com", "Sender:\tnone (the From address sent it)",
                    "Reply-To:\tnone (replies go to From)", "Return-Path:\tnot recorded in this file"}});
  // An empty name is not an absent one: it shows as empty quotes, where the case above shows
  // "none".
  ParsedMessage emptyName;
  emptyName.from = MailAddress{"", "ann@example.com"};
  cases.push_back({"empty display name",
                   emptyName,
                   {},
                   {"Display name:\t“”", "From address:\tann@example.com", "Sender:\tnone (the From address sent it)",
                    "Reply-To:\tnone (replies go to From)", "Return-Path:\tnot recorded in this file"}});

  for (const auto& c : cases) {
    MessageAnalysis analysis;
    analysis.sender = c.sender;
    EXPECT_EQ(lines(r.senderBody(analysis, c.message)), c.expected) << c.name;
  }
}

TEST(SenderSectionTests, RowsAndNotesHaveTheirStyles) {
  const auto r = renderer();
  MessageAnalysis analysis;
  analysis.sender.notes = {"A note."};
  // Even an empty message gets its rows, so offset 0 lies in the "From:" row.
  const StyledText body = r.senderBody(analysis, {});
  EXPECT_EQ(paragraphAt(body, 0), InspectorRuns::paragraph(16, 126, 0, 2, 126));
  const std::size_t note = offsetOf(body, "A note.");
  EXPECT_EQ(paragraphAt(body, note), InspectorRuns::paragraph(16, 16, 0, 2));
  EXPECT_EQ(*body.get<Font>(TextKey::font, note), Font::system(12).withItalic());
}

}  // namespace
}  // namespace letterwise
