#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"

namespace letterwise {
namespace {

using VisibleText::Strictness;

// An unset maxLength means no limit, which differs from 0: that shows none of the text, only the
// count of what is missing.
struct VisibleCase {
  std::string input;
  Strictness strictness;
  std::optional<std::int64_t> maxLength;
  std::string expected;
};

TEST(VisibleTextTests, MakesHiddenCharactersVisibleAndShortens) {
  const auto id = Strictness::identifier;
  const auto prose = Strictness::prose;
  // Runs of blanks, tabs and line breaks shrink to one space and vanish at the ends, but a form
  // feed is labelled. Prose keeps the joiner and variation selector that emoji need, while an
  // identifier has them labelled. A label uses up one character of the limit, so two U+202E fill a
  // limit of 2. The literal "a\xFF" "b" is split because the hex escape would otherwise take in
  // the b.
  const std::vector<VisibleCase> cases{
      {"", id, std::nullopt, ""},
      {" \t\r\n ", id, std::nullopt, ""},
      {"  a \t\r\n b  ", id, std::nullopt, "a b"},
      {"invoice\u202Ecod.exe", id, std::nullopt, "invoice\u27E8U+202E\u27E9cod.exe"},
      {"a\u200Bb", id, std::nullopt, "a\u27E8U+200B\u27E9b"},
      {"\a", id, std::nullopt, "\u27E8U+0007\u27E9"},
      {"\U000E0001", id, std::nullopt, "\u27E8U+E0001\u27E9"},
      {"\f", prose, std::nullopt, "\u27E8U+000C\u27E9"},
      {"\x7F\u0085\u00AD\u3164\u2028\uFFFB\u061C", id, std::nullopt,
       "\u27E8U+007F\u27E9\u27E8U+0085\u27E9\u27E8U+00AD\u27E9\u27E8U+3164\u27E9\u27E8U+2028\u27E9"
       "\u27E8U+FFFB\u27E9\u27E8U+061C\u27E9"},
      {"\U0001F468\u200D\U0001F469", prose, std::nullopt, "\U0001F468\u200D\U0001F469"},
      {"\U0001F468\u200D\U0001F469", id, std::nullopt, "\U0001F468\u27E8U+200D\u27E9\U0001F469"},
      {"\u2764\uFE0F", prose, std::nullopt, "\u2764\uFE0F"},
      {"\u2764\uFE0F", id, std::nullopt, "\u2764\u27E8U+FE0F\u27E9"},
      {"\u202E", prose, std::nullopt, "\u27E8U+202E\u27E9"},  // bidi controls are labelled in prose too
      {"a\u00A0b\u3000c", id, std::nullopt, "a\u00A0b\u3000c"},
      {"abcdef", id, 3, "abc\u2026 (3 more characters not shown)"},
      {"a b c d", id, 3, "a b c\u2026 (4 more characters not shown)"},
      {"abc ", id, 3, "abc\u2026 (1 more characters not shown)"},
      {"abc", id, 3, "abc"},
      {"x", id, 0, "\u2026 (1 more characters not shown)"},
      {"", id, 0, ""},
      {"\u202E\u202Eab", id, 2, "\u27E8U+202E\u27E9\u27E8U+202E\u27E9\u2026 (2 more characters not shown)"},
      {"a\xFF" "b", id, std::nullopt, "a\uFFFDb"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText::make(c.input, c.strictness, c.maxLength), c.expected) << c.input;
}

// Names as every view writes them: nothing a name holds is drawn as nothing, and no run of
// spaces pushes part of it out of sight.
TEST(VisibleTextTests, NamesAreWrittenWithEverythingTheyHold) {
  struct Case {
    std::string input;
    std::optional<std::int64_t> maxLength;
    std::string expected;
  };
  // A single space between visible characters stays, while longer runs and spaces at either end
  // are counted in a label. Tabs and line breaks are labelled one by one, not folded as in make.
  // The explicit length 10 keeps the text after the NUL. A run uses one character of the limit:
  // with 4, a, b, the run and c are shown and only d is missing, but with 2 the 50 spaces join it
  // and c to make 52.
  const std::vector<Case> cases{
      {"report.pdf", std::nullopt, "report.pdf"},
      {std::string("a\0.pdf.exe", 10), std::nullopt, "a\u27E8U+0000\u27E9.pdf.exe"},
      {"\u2028name.exe", std::nullopt, "\u27E8U+2028\u27E9name.exe"},
      {"photo.jpg\u200B.scr", std::nullopt, "photo.jpg\u27E8U+200B\u27E9.scr"},
      {"report.pdf" + std::string(300, ' ') + ".exe", std::nullopt, "report.pdf \u27E8300 spaces\u27E9 .exe"},
      {"my report.pdf", std::nullopt, "my report.pdf"},
      {"my\u00A0report.pdf", std::nullopt, "my\u00A0report.pdf"},
      {"my\u00A0\u3000 report.pdf", std::nullopt, "my \u27E83 spaces\u27E9 report.pdf"},
      {" invoice.pdf ", std::nullopt, "\u27E81 space\u27E9 invoice.pdf \u27E81 space\u27E9"},
      {"   ", std::nullopt, "\u27E83 spaces\u27E9"},
      {"a\tb\r\nc", std::nullopt, "a\u27E8U+0009\u27E9b\u27E8U+000D\u27E9\u27E8U+000A\u27E9c"},
      {"abc\u202Egpj.exe", std::nullopt, "abc\u27E8U+202E\u27E9gpj.exe"},
      {"\u2764\uFE0F.png", std::nullopt, "\u2764\u27E8U+FE0F\u27E9.png"},
      {"a\xFF"
       "b",
       std::nullopt, "a\uFFFDb"},
      {"", std::nullopt, ""},
      {"abcdef", 3, "abc\u2026 (3 more characters not shown)"},
      {"ab" + std::string(50, ' ') + "cd", 4, "ab \u27E850 spaces\u27E9 c\u2026 (1 more characters not shown)"},
      {"ab" + std::string(50, ' ') + "cd", 2, "ab\u2026 (52 more characters not shown)"},
      {"abc", 3, "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleText::name(c.input, c.maxLength), c.expected) << c.input;

  // Each character is listed once, in code point order and not in order of appearance. The bidi
  // control U+202E and the variation selector U+FE0F are left out of this list.
  EXPECT_EQ(VisibleText::invisibleCharacters(std::string("a\u200Bb\0c\u202Ed\u200B\uFE0F\n", 18)),
            (std::vector<std::string>{"\u27E8U+0000\u27E9", "\u27E8U+000A\u27E9", "\u27E8U+200B\u27E9"}));
  // Spaces are not invisible characters here, however long the run; the label in name deals with
  // them.
  EXPECT_TRUE(VisibleText::invisibleCharacters("report.pdf" + std::string(300, ' ') + ".exe").empty());
  // A name of ASCII alone is read from a table, one with any other character a character at a
  // time: the same controls are found either way.
  const std::string controls("a\0b\tc\x7f\x1b\n", 9);
  // The added letter is outside ASCII and visible, so it changes the way the text is read but not
  // the list.
  EXPECT_EQ(VisibleText::invisibleCharacters(controls), VisibleText::invisibleCharacters(controls + "\u00e9"));
  // The five are NUL, tab, line feed, escape and delete. Length 9 also takes in the literal's
  // closing NUL, which adds no sixth entry.
  EXPECT_EQ(VisibleText::invisibleCharacters(controls).size(), 5u);
}

TEST(VisibleTextTests, BidiPredicates) {
  EXPECT_TRUE(VisibleText::isBidiControl(0x200E));
  EXPECT_TRUE(VisibleText::isBidiControl(0x061C));
  EXPECT_TRUE(VisibleText::isBidiControl(0x2069));
  EXPECT_FALSE(VisibleText::isBidiControl(0x200B));
  // A direction mark such as U+200E is a bidi control but not a reordering one, unlike the
  // embedding U+202A and the isolate U+2067. U+2029 lies just below that first range.
  EXPECT_FALSE(VisibleText::isReorderingControl(0x200E));
  EXPECT_TRUE(VisibleText::isReorderingControl(0x2067));
  EXPECT_TRUE(VisibleText::isReorderingControl(0x202A));
  EXPECT_FALSE(VisibleText::isReorderingControl(0x2029));
}

}  // namespace
}  // namespace letterwise
