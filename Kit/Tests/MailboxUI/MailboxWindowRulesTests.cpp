/*
 * Checks the window rules as plain functions from values to values, with no real window or screen.
 * Frames go to text and back, a compact frame grows within a screen, and lists of nodes or ids
 * yield a title or the next selection. Nothing is shared between the tests, so they can run in any
 * order. An empty optional is the answer for "leave it alone" or "there is none".
 */
#include "LetterwiseKit/MailboxUI/MailboxWindowRules.hpp"

#include <gtest/gtest.h>

namespace letterwise {

// GoogleTest finds this by argument-dependent lookup, so it stays outside the unnamed namespace;
// failed comparisons then show the braced form.
void PrintTo(const WindowRect& r, std::ostream* out) { *out << MailboxWindowRules::frameString(r); }

namespace {

using R = MailboxWindowRules;

TEST(MailboxWindowRulesTests, FramesAreWrittenAndReadInTheirBracedForm) {
  EXPECT_EQ(R::frameString({0, 0, 1180, 720}), "{{0, 0}, {1180, 720}}");
  EXPECT_EQ(R::frameString({-12.5, 30, 1000, 900}), "{{-12.5, 30}, {1000, 900}}");
  EXPECT_EQ(R::rectFromString("{{-12.5, 30}, {1000, 900}}"), (WindowRect{-12.5, 30, 1000, 900}));
  EXPECT_EQ(R::rectFromString("{{1,2},{3,4}}"), (WindowRect{1, 2, 3, 4}));
  for (std::string_view bad : {"", "{{1, 2}, {3}}", "{{1, 2}, {3, 4, 5}}", "1, 2, 3, 4", "{{1, 2}, {3, x}}",
                               "{{1, 2}, {3, inf}}", "{{nan, 2}, {3, 4}}"})
    EXPECT_EQ(R::rectFromString(bad), std::nullopt) << bad;
}

TEST(MailboxWindowRulesTests, OnlyACompactWindowGrowsAroundItsCentreAndStaysOnTheScreen) {
  const WindowRect compact{400, 300, 520, 360};
  const WindowRect screen{0, 0, 1920, 1080};
  // A window the user sized stays as it is.
  EXPECT_EQ(R::grownFrame({400, 300, 700, 500}, std::nullopt, screen), std::nullopt);
  // Within a point of the compact size counts as compact.
  EXPECT_TRUE(R::grownFrame({400, 300, 520.8, 359.2}, std::nullopt, screen));

  // The compact frame's centre is (660, 480). A size of 1180 by 720 therefore starts at 660 - 590
  // = 70 and 480 - 360 = 120, and 1300 by 800 at (10, 80). On the screen 768 high, y drops from
  // 120 to 768 - 720 = 48 so that the bottom edge fits.
  struct Case {
    std::optional<WindowRect> saved;
    std::optional<WindowRect> screen;
    WindowRect expected;
  };
  const Case cases[] = {
      {std::nullopt, screen, {70, 120, 1180, 720}},
      // A saved size too narrow gives the document size; a larger one is taken.
      {WindowRect{5, 5, 1000, 900}, screen, {70, 120, 1180, 720}},
      {WindowRect{5, 5, 1300, 800}, screen, {10, 80, 1300, 800}},
      // A screen narrower than the window: its full width from its left edge.
      {std::nullopt, WindowRect{100, 0, 1024, 768}, {100, 48, 1024, 720}},
      // Near the top left corner the frame is pushed inside.
      {std::nullopt, WindowRect{0, 50, 1920, 1030}, {70, 120, 1180, 720}},
      {std::nullopt, std::nullopt, {70, 120, 1180, 720}},
  };
  for (const Case& c : cases) EXPECT_EQ(R::grownFrame(compact, c.saved, c.screen), c.expected);
  // Centred on (270, 190) the frame would start at (-320, -170); both coordinates are moved to the
  // screen's own origin, whose y is 30.
  EXPECT_EQ(R::grownFrame({10, 10, 520, 360}, std::nullopt, WindowRect{0, 30, 1920, 1050}),
            (WindowRect{0, 30, 1180, 720}));
}

TEST(MailboxWindowRulesTests, TheTitleNamesTheRootsAndOnlyOneRootIsTheWindowsFile) {
  std::vector<SourceNode> nodes{
      {"Inbox", SourceNode::Kind::folder, "/m/Inbox", std::nullopt, {}, 0},
      {"Sent.mbox", SourceNode::Kind::mailbox, "/m/Sent.mbox", std::nullopt, {}, 0},
      {"Archive", SourceNode::Kind::folder, "/m/Archive", std::nullopt, {}, 0},
      {".mbox", SourceNode::Kind::mailbox, "/m/.mbox", std::nullopt, {}, 0},
  };
  EXPECT_EQ(R::title(nodes, {}), (R::Title{"Letterwise", std::nullopt}));
  EXPECT_EQ(R::title(nodes, {0, 1, 2}), (R::Title{"Inbox and 2 more", std::nullopt}));
  EXPECT_EQ(R::title(nodes, {1}), (R::Title{"Sent", "/m/Sent.mbox"}));
  // Cutting the extension here would leave an empty title, so the whole name is kept.
  EXPECT_EQ(R::title(nodes, {3}), (R::Title{".mbox", "/m/.mbox"}));
  EXPECT_EQ(R::title(nodes, {2, 0}), (R::Title{"Archive and 1 more", std::nullopt}));
}

TEST(MailboxWindowRulesTests, AfterARemovalTheNextRowElseThePreviousIsShown) {
  EXPECT_EQ(R::nextAfterRemoval({7}, 7), std::nullopt);
  EXPECT_EQ(R::nextAfterRemoval({3, 7, 9}, 7), 9);
  EXPECT_EQ(R::nextAfterRemoval({3, 7, 9}, 9), 7);
  EXPECT_EQ(R::nextAfterRemoval({3, 7, 9}, 3), 7);
  // An id that is not in the list gives no neighbour, even though 4 would sort between 3 and 7.
  EXPECT_EQ(R::nextAfterRemoval({3, 7, 9}, 4), std::nullopt);
  EXPECT_EQ(R::nextAfterRemoval({}, 0), std::nullopt);
}

}  // namespace
}  // namespace letterwise
