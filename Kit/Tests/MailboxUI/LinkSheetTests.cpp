/*
 * Maps the result code of a link prompt back to the choice of the button pressed, and joins the
 * prompt's notes into one text. Codes count up from 1000 in button order, so 1001 is the second
 * button.
 */
#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"

#include <gtest/gtest.h>

namespace letterwise {
namespace {

using Choice = LinkPrompt::Choice;

LinkPrompt prompt(std::vector<Choice> choices) {
  LinkPrompt p;
  p.title = "Open this link?";
  p.address = "https://example.com/";
  // The order of the choices fixes the codes, since an answer is found by position.
  for (Choice c : choices) p.buttons.push_back({c, std::string(toString(c))});
  return p;
}

TEST(LinkSheetTests, AButtonsResultCodeAnswersItsChoiceAndAnyOtherCancels) {
  const LinkPrompt p = prompt({Choice::open, Choice::copy, Choice::cancel});
  EXPECT_EQ(LinkSheet::answer(p, 1000), Choice::open);
  EXPECT_EQ(LinkSheet::answer(p, 1001), Choice::copy);
  EXPECT_EQ(LinkSheet::answer(p, 1002), Choice::cancel);
  // 999 and 1003 lie just outside the three buttons; a code without a button must fall back to
  // cancel, never to open.
  for (int other : {0, 1, 999, 1003, -1000})
    EXPECT_EQ(LinkSheet::answer(p, other), Choice::cancel) << other;
  // Without an open button nothing answers open.
  const LinkPrompt copyOnly = prompt({Choice::copy, Choice::cancel});
  for (int code = 990; code < 1010; ++code) EXPECT_NE(LinkSheet::answer(copyOnly, code), Choice::open);
}

TEST(LinkSheetTests, NotesAreSeparatedByABlankLine) {
  LinkPrompt p = prompt({});
  EXPECT_EQ(LinkSheet::informativeText(p), "");
  p.notes = {"First note.", "Second note."};
  EXPECT_EQ(LinkSheet::informativeText(p), "First note.\n\nSecond note.");
}

}  // namespace
}  // namespace letterwise
