/*
 * Feeds short hand-written RTF and HTML strings to NativeRTF and compares the output exactly. The
 * RTF cases go through one helper and give a result with plain text and an optional HTML string,
 * which is set just when the input carries encapsulated HTML. The last group skips RTF and calls
 * the HTML-to-text step directly.
 */
#include "LetterwiseKit/Outlook/NativeRTF.hpp"

#include <gtest/gtest.h>

#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;

NativeRTF::Result rtf(std::string_view text) { return NativeRTF::deencapsulate(bytesOf(text)); }

TEST(NativeRTFTests, TextModeCharacters) {
  struct Case {
    std::string_view rtf;
    std::u16string text;
  };
  const Case cases[] = {
      {"{\\rtf1\\ansi\\ansicpg1251 \\'e9}", u"\u0439"},
      {"{\\rtf1\\ansi\\ansicpg1252 \\'e9}", u"\u00E9"},
      {"{\\rtf1\\ansi \\'E9}", u"\u00E9"},
      {"{\\rtf1\\uc1 \\u8364?}", u"\u20AC"},
      {"{\\rtf1\\uc1 \\u-3913?x}", u"\uF0B7x"},
      {"{\\rtf1\\uc2 \\u8364\\'80\\'81y}", u"\u20ACy"},
      {"{\\rtf1 one\\par two}", u"one\ntwo"},
      {"{\\rtf1 a\\tab b\\~c\\_d\\lquote\\emdash\\bullet}", u"a\tb c\u2011d\u2018\u2014\u2022"},
      {"{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\*\\generator Word;}{\\*\\unknown x}body}", u"body"},
      {"{\\rtf1 \\{braces\\}\\\\ \\'zz ok}", u"{braces}\\ zz ok"},
      {"{\\rtf1 bin\\bin3 xyzend}", u"binend"},
      {"{\\rtf1 cut\\bin99 xy}", u"cut"},
      {"{\\rtf1 line\r\nbreaks\\\nkept}", u"linebreaks\nkept"},
      {"}}}{{{ unbalanced \\", u"unbalanced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rtf);
    NativeRTF::Result result = rtf(c.rtf);
    EXPECT_EQ(result.text, c.text);
    EXPECT_FALSE(result.html);
  }
}

TEST(NativeRTFTests, HtmlModeKeepsTagsAndDropsRtfOnlyText) {
  // The span from \htmlrtf to \htmlrtf0 must appear in neither output. \par becomes CR LF in the
  // HTML, and the plain text is that HTML with its tags removed, its entity decoded and its
  // trailing break gone.
  NativeRTF::Result result =
      rtf("{\\rtf1\\ansi\\fbidis\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}"
          "{\\*\\htmltag19 <html>}{\\*\\htmltag50 <body>}\\htmlrtf {\\rtf-only text}\\htmlrtf0 "
          "Hello {\\*\\htmltag84 &amp;} you\\par{\\*\\htmltag64 <br>}{\\*\\htmltag58 </body></html>}}");
  // Must stop the test when it fails, because the next line dereferences the optional.
  ASSERT_TRUE(result.html);
  EXPECT_EQ(*result.html, u"<html><body>Hello &amp; you\r\n<br></body></html>");
  EXPECT_EQ(result.text, u"Hello & you");
}

TEST(NativeRTFTests, HtmlModeDetection) {
  // \fromhtml counts with the parameter 1 or with none, but not with 12. An htmltag group is
  // enough even without \fromhtml.
  EXPECT_TRUE(rtf("{\\rtf1\\fromhtml1 x}").html);
  EXPECT_TRUE(rtf("{\\rtf1\\fromhtml x}").html);
  EXPECT_FALSE(rtf("{\\rtf1\\fromhtml12 x}").html);
  EXPECT_FALSE(rtf("{\\rtf1\\fromtext x}").html);
  EXPECT_TRUE(rtf("{\\rtf1 {\\*\\htmltag <p>}}").html);
}

TEST(NativeRTFTests, DeepNestingCostsNothing) {
  // A reader that recursed once per brace could exhaust the stack here. The y comes after all the
  // inner groups close, so reading has to go on correctly after the unwinding.
  std::string deep = "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100000, '}') + "y}";
  EXPECT_EQ(rtf(deep).text, u"xy");
}

TEST(NativeRTFTests, RoughText) {
  struct Case {
    std::u16string html;
    std::u16string text;
  };
  // Tag names match in any case. A script or comment that is never closed must not swallow the
  // rest of the input, and four line breaks in a row shrink to two.
  const Case cases[] = {
      {u"a<br/>b<BR >c<br x>d", u"a\nb\ncd"},
      {u"<p>one</p><p>two</p>", u"one\ntwo"},
      {u"x<SCRIPT>alert(1)</script>y<style>p{}</STYLE>z", u"xyz"},
      {u"<script>never closed", u"never closed"},
      // Word's hidden settings sit in conditional comments; only the text after them is read.
      {u"<!--[if gte mso 9]><xml><w:WordDocument><w:TrackMoves>false</w:TrackMoves>"
       u"<w:LidThemeOther>EN-US</w:LidThemeOther></w:WordDocument></xml><![endif]--><p>Hello</p>",
       u"Hello"},
      {u"a<!-- x -->b<!-- never closed", u"ab<!-- never closed"},
      {u"a <> b < c", u"a <> b < c"},
      {u"a\n\n\n\nb", u"a\n\nb"},
      {u"<h1>T</h1><div>d</DIV>", u"T\nd"},
      {u"&amp;lt; &NBSP;&quot;&#39;&gt;", u"<  \"'>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NativeRTF::htmlToRoughText(c.html), c.text);
  }
}

}  // namespace
}  // namespace letterwise
