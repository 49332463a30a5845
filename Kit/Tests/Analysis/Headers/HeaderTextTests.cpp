/*
 * Pins how structured header text is taken apart: removing parenthesised comments, splitting at a
 * separator, and finding the address in a mailbox.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"

namespace letterwise {
namespace {

TEST(HeaderTextTests, StrippingComments) {
  // Nested comments go as one, and an unclosed comment drops the rest of the text. Quotes or a
  // backslash keep a parenthesis literal. The blanks on both sides of a comment stay, hence the
  // double space in "x  w".
  const std::vector<std::pair<std::string, std::string>> cases{
      {"a(b(c)d)e", "ae"},
      {R"("a (b) c" d)", R"("a (b) c" d)"},
      {R"(a\(b)", R"(a\(b)"},
      {"a (b", "a "},
      {"a) b", "a) b"},
      {R"(x (y \) z) w)", "x  w"},
      {R"(x (say "hi") y)", "x  y"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(HeaderText::strippingComments(input), expected) << input;
}

TEST(HeaderTextTests, Split) {
  using Parts = std::vector<std::string>;
  // Separators inside quotes or comments do not split. Empty parts are kept, so "a;" gives two
  // parts and "" gives one.
  const std::vector<std::pair<std::string, Parts>> cases{
      {R"(name="a;b"; size=3)", {R"(name="a;b")", " size=3"}},
      {"a;;b", {"a", "", "b"}},
      {"", {""}},
      {"a (x; y) ;b", {"a (x; y) ", "b"}},
      {"a) ;b", {"a) ", "b"}},
      {"a;", {"a", ""}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(HeaderText::split(input, ';'), expected) << input;
}

TEST(HeaderTextTests, AngleAddress) {
  // Without a closing bracket the whole trimmed text is returned, while "<>" gives an empty
  // address.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Alice Example <alice@a.example> (work)", "alice@a.example"},
      {"broken <alice@a.example", "broken <alice@a.example"},
      {" bounce@a.example ", "bounce@a.example"},
      {"<>", ""},
      {"< x@y >", "x@y"},
      {"(only a comment)", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(HeaderText::angleAddress(input), expected) << input;
}

}  // namespace
}  // namespace letterwise
