#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace letterwise {
namespace {

using MailboxSearch::Range;

TEST(MailboxSearchTests, ContainsIgnoresCaseOnlyAndNeedsBothTexts) {
  struct Case {
    std::string text;
    std::string query;
    bool found;
  };
  const std::vector<Case> cases = {
      {"Your Account is on hold", "account", true},
      {"Your account", "ACCOUNT", true},
      {"Café", "CAFÉ", true},         // É finds é
      {"Cafe", "CAFÉ", false},        // accents count
      {"café", "cafe", false},
      {"a", "Ａ", false},             // widths count
      {"ＡＢ", "ａｂ", true},
      {"Straße", "STRASSE", false},   // simple folding: ß is no "ss"
      {"ΣΊΣΥΦΟΣ", "σίσυφοσ", true},
      {"𐐀 deseret", "𐐨", true},     // beyond the BMP
      {"Re: hi", " re", false},       // the query is used untrimmed
      {"anything", "", false},
      {"", "a", false},
      {"aab aaab", "aaab", true},     // a partial match that falls back
      {std::string("x\xff\xfey"), "\xef\xbf\xbd\xef\xbf\xbd", true},  // ill-formed bytes read as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(MailboxSearch::contains(c.text, c.query), c.found) << c.text << " / " << c.query;
  EXPECT_FALSE(MailboxSearch::contains(std::optional<std::string>(), "a"));
  EXPECT_TRUE(MailboxSearch::contains(std::optional<std::string>("Ab"), "aB"));
}

TEST(MailboxSearchTests, NormalizedTrimsSpacesAndLineEnds) {
  EXPECT_EQ(MailboxSearch::normalized("  \t re 2 \r\n"), "re 2");
  EXPECT_EQ(MailboxSearch::normalized(" \u00a0\u2028 "), "");
}

TEST(MailboxSearchTests, RangesAreSuccessiveUtf16RangesOfTheTrimmedQuery) {
  struct Case {
    std::string query;
    std::string text;
    std::size_t limit;
    std::vector<Range> expected;
  };
  const std::vector<Case> cases = {
      {"aa", "aaaa", 5000, {{0, 2}, {2, 2}}},
      {"aa", "aaaaa", 5000, {{0, 2}, {2, 2}}},
      {" AB ", "xab-Ab", 5000, {{1, 2}, {4, 2}}},
      {"   ", "abc", 5000, {}},
      {"a", "", 5000, {}},
      {"a", "aaaa", 3, {{0, 1}, {1, 1}, {2, 1}}},
      // Offsets count UTF-16 units: the emoji before the match takes two.
      {"é", "😀 Été", 5000, {{3, 1}, {5, 1}}},
      {"𐐨", "a𐐀b", 5000, {{1, 2}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MailboxSearch::ranges(c.query, c.text, c.limit), c.expected) << c.query << " in " << c.text;
  EXPECT_EQ(MailboxSearch::maxHighlights, 5000u);
  EXPECT_EQ(MailboxSearch::ranges("a", std::string(6000, 'a')).size(), 5000u);
}

}  // namespace
}  // namespace letterwise
