/*
 * Checks that every match is replaced and that the replacement is inserted as plain text.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/Regex.hpp"

namespace letterwise {
namespace {

TEST(RegexTests, ReplaceAllTakesTheReplacementLiterally) {
  EXPECT_EQ(Regex("b+").replaceAll(u"abbcb", u"$1\\"), u"a$1\\c$1\\");
  EXPECT_EQ(Regex("x").replaceAll(u"abc", u"-"), u"abc");
  EXPECT_EQ(Regex("<(p)>.*?(?:</\\1>|\\z)", Regex::dotAll).replaceAll(u"a<p>b\nc</p>d<p>e", u" "), u"a d ");
  // Empty matches count too: before a, before b and at the end.
  EXPECT_EQ(Regex("z*").replaceAll(u"ab", u"."), u".a.b.");
}

}  // namespace
}  // namespace letterwise
