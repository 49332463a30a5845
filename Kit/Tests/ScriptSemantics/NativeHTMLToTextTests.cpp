/*
 * Checks the conversion of HTML to plain text, the decoding of character references and the entity
 * list. All work on UTF-16 strings, and the tables pair an input with the exact output, spaces and
 * line feeds included. The expected results are those of successive text replacements, not of a
 * parsed document, which is why odd input has such particular results.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/ScriptSemantics/NativeHTMLEntities.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeHTMLToText.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using NativeTextFormat::decodeHTMLEntities;
using NativeTextFormat::htmlToText;

struct Case {
  JSString input;
  JSString expected;
};

// Turns the units into UTF-8 so that a failed comparison prints readable text.
std::string show(const JSString& text) { return utf16ToUtf8(text); }

TEST(NativeHTMLToTextTests, Passes) {
  const JSString dashes(13, u'-');
  // The results depend on the order of the passes. References are decoded after the tags are gone,
  // so an escaped b tag stays as text, and only once, so an escaped ampersand before "lt;" gives a
  // reference and not a bracket. Letter case counts for some tags: BR breaks the line like br,
  // while HR turns into a space and only hr draws the 13 dashes. An unquoted href runs up to the
  // space, past the first closing bracket.
  const std::vector<Case> cases{
      {u"<p>a</p><p>b</p>", u"\na\n\nb\n"},
      {u"x<br>y", u"x\ny"},
      {u"x<BR/>y", u"x\ny"},
      {u"x</br>y", u"x y"},
      {u"x<hr>y", u"x\n" + dashes + u"\ny"},
      {u"x<HR>y", u"x y"},
      {u"<li> one", u"* one"},
      {u"<ul><li>\n  one</li><li>two</ul>", u" * one * two "},
      {u"a\u0001b", u"a\nb"},
      {u"a\rb", u"a\rb"},
      // Comments across LF lines go; a lone CR stops the comment, and its tag becomes a space.
      {u"a<!-- x>\ny -->b", u"a b"},
      {u"a<!-- x>\ry -->b", u"a \ry -->b"},
      {u"a<!---->b", u"a b"},
      {u"<b>bold</b> <i>it</i> <span>s</span>", u"bold it s"},
      {u"<a href=\"page.html\">more</a>", u" (page.html) more"},
      {u"<a href=a>b</a> x", u" (a>b</a) x"},
      {u"<A data-href='x' HREF = 'y'>t</A>", u" (y) t"},
      {u"<a name=x>t</a>", u"t"},
      // Anchor tags sharing one ">": each gets the last usable href between it and the ">".
      {u"<a <a <a href=x <a>t", u" (x) t"},
      {u"<a <a <a href <a>t", u"t"},
      {u"<a href=x <a href <a>t", u" (x) t"},
      {u"a<script>var x = 1;</script>b", u"a b"},
      // LF lines are crossed; a lone CR stops the script pass, and its tags become spaces.
      {u"a<script>x\ny</script>b", u"a b"},
      {u"a<script>x\ry</script>b", u"a x\ry b"},
      {u"<html><head><title>T</title></head><body>Hi</body></html>", u"Hi"},
      {u"<!DOCTYPE html>text", u"text"},
      {u"Hi</body>\n</html>", u"Hi"},
      {u"Hi</body>\r</html>", u"Hi \r"},
      {u"a   \t b", u"a b"},
      {u"a\n   \n\n\n\nb", u"a\n\nb"},
      {u"a\n   ", u"a\n"},
      {u"&amp;lt; &lt;b&gt;", u"&lt; <b>"},
      {u"unclosed < tag", u"unclosed < tag"},
      {u"a<>b", u"a b"},
      {u"<>", u""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(show(htmlToText(input)), show(expected)) << show(input);
}

TEST(NativeHTMLToTextTests, References) {
  // Some names work without a semicolon, but "&notit;" is not read as "&not" with letters after
  // it. 55357 is 0xD83D, half of a surrogate pair, and 1114112 is 0x110000, one past the last code
  // point; both become U+FFFD. 128512 is valid and takes two units.
  const std::vector<Case> cases{
      {u"&amp; &amp &AMP; &AMP", u"& & & &"},
      {u"&notit; &notin; &not", u"&notit; \u2209 \u00AC"},
      {u"&frac12; &sup2;", u"\u00BD \u00B2"},
      {u"&NotEqualTilde;", u"\u2242\u0338"},
      {u"&Afr;", u"\U0001D504"},
      {u"&#65;&#x41;&#x6a;", u"AAj"},
      {u"&#55357;", u"\uFFFD"},
      {u"&#1114112;", u"\uFFFD"},
      {u"&#128512;", u"\U0001F600"},
      {u"&#12 &#x; &; &", u"&#12 &#x; &; &"},
      {u"&unknown;", u"&unknown;"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(show(decodeHTMLEntities(input)), show(expected)) << show(input);
  // Upper-case X reads as no number, and the zero character is kept as a unit of the text.
  EXPECT_EQ(decodeHTMLEntities(u"a&#X41;b"), JSString(u"a\0b", 3));
  // Built by count, since a plain literal would end at the zero unit and compare as empty.
  EXPECT_EQ(decodeHTMLEntities(u"&#0;"), JSString(1, u'\0'));
}

TEST(NativeHTMLToTextTests, EntityTableIsTheWholeStandardList) {
  std::string_view resource = NativeHTMLEntities::resource();
  std::size_t lines = 0, withSemicolon = 0;
  // Each line of the table ends in a line feed, the last one too; that is how start reaches the
  // size and the loop ends.
  for (std::size_t start = 0; start < resource.size();) {
    std::size_t end = resource.find('\n', start);
    std::string_view line = resource.substr(start, end - start);
    ++lines;
    // A line is the name, a space and then hex code points, so the semicolon is looked for at the
    // end of the name only.
    if (line.substr(0, line.find(' ')).ends_with(';')) ++withSemicolon;
    start = end + 1;
  }
  // The two counts leave 2231 - 2125 = 106 names that are valid without a semicolon.
  EXPECT_EQ(lines, 2231u);
  EXPECT_EQ(withSemicolon, 2125u);
  EXPECT_TRUE(resource.starts_with("AElig C6\nAElig; C6\nAMP 26\n"));
}

}  // namespace
}  // namespace letterwise
