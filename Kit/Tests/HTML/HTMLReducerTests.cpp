/*
 * Feeds short HTML and plain-text strings to HTMLReducer and compares what comes back: the
 * paragraphs, the flags and the counts of a result. Block structure is checked through reduce()
 * and texts(), which flatten a result into strings; where styles, links or pictures matter, whole
 * lists of runs are compared with ones made by the small builders below. The static helpers that
 * judge font weights, hosts, hrefs and content IDs are also called directly. expectInvariants()
 * holds the rules that apply to any input and runs over one crafted string and a corpus of mail
 * files. The tests share no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "HTML/Runs.hpp"
#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::makeRun;
using test::Role;
using test::TextRun;
using InlineImage = TextRun::InlineImage;
using Paragraph = HTMLReducer::Paragraph;
using Kind = Paragraph::Kind;

// Stands in for a horizontal rule in the expected lists. A paragraph whose own text were "<rule>"
// would look the same, so no test input should spell it out as text.
const std::string rule = "<rule>";

// Each paragraph's text, "<rule>" for a rule and "" for a blank paragraph.
std::vector<std::string> texts(const HTMLReducer::Result& result) {
  std::vector<std::string> out;
  // The kind is looked at before the text because a rule has no runs: read by its text it would
  // give "" and pass for a blank paragraph.
  for (const auto& p : result.paragraphs) out.push_back(p.kind == Kind::rule ? rule : p.text());
  return out;
}

// Builds a new reducer for each call, so nothing carries over between cases. The default budget is
// far above the visible text of the cases that leave it out; a test about truncation has to pass
// its own.
HTMLReducer::Result reduce(std::string_view html, std::int64_t budget = 400000) {
  return HTMLReducer{budget}.reduce(html);
}

TextRun body(std::string text) { return makeRun(std::move(text)); }
TextRun bold(std::string text) {
  TextRun run = body(std::move(text));
  run.style.bold = true;
  return run;
}
TextRun italic(std::string text) {
  TextRun run = body(std::move(text));
  run.style.italic = true;
  return run;
}
// Expected run for words the reducer writes itself rather than takes from the input, such as
// "[image: Logo]" or the " | " between two table cells.
TextRun placeholder(std::string text) { return makeRun(std::move(text), Role::placeholder); }
// A link's text is an ordinary body run that also carries an href, so Role::body is spelled out
// merely to reach makeRun's third parameter.
TextRun link(std::string text, std::string href) { return makeRun(std::move(text), Role::body, std::move(href)); }
TextRun target(std::string text, std::string href) { return makeRun(std::move(text), Role::linkTarget, std::move(href)); }
TextRun imageRun(InlineImage image) {
  // The three bytes are U+FFFC, the object replacement character: one code point holding the
  // picture's place in the text, while the picture's data travels in run.image.
  TextRun run = makeRun("\xEF\xBF\xBC", Role::inlineImage);
  run.image = std::move(image);
  return run;
}

// The rows fix where blank paragraphs come from. Two p elements get one blank between them, two
// divs get none, and three br tags in a row still give a single blank. Breaks at the start leave
// nothing behind, so the first paragraph always has content, and an input showing nothing yields
// an empty list rather than one blank entry.
TEST(HTMLReducerTests, ParagraphTexts) {
  struct Case {
    std::string html;
    std::vector<std::string> paragraphs;
  };
  // U+00A0 in UTF-8. White space collapsing must leave it alone: "x&nbsp; y" keeps both the
  // no-break space and the ordinary space after it, where two ordinary spaces would become one.
  const std::string nbsp = "\xC2\xA0";
  // Some rows look odd for a reason. Empty cells at the end of a row add no " | ", so a "c"
  // followed by two empty cells reads just "c". In pre text "\r\n" breaks the line but a lone "\r"
  // stays. Pictures of 1 by 1 or 2 by 0.5 vanish even with an alt text or a cid source. The
  // literal "\x01" "c" is split because a hex escape would otherwise take the c as another digit.
  std::vector<Case> cases{
      {"", {}},
      {"<p>a</p><p>b</p>", {"a", "", "b"}},
      {"<div>a</div><div>b</div>", {"a", "b"}},
      {"a<br>b", {"a", "b"}},
      {"a<br><br><br>b", {"a", "", "b"}},
      {"<br>a", {"a"}},
      {"  x \n\t y  ", {"x y"}},
      {"x&nbsp; y", {"x" + nbsp + " y"}},
      {"<p>a<hr>b</p>", {"a", "", rule, "", "b"}},
      {"<hr>", {rule}},
      {"<div style=\"display: none\">a<div>b</div>c</div>d", {"d"}},
      {"<div hidden><div></div>x</div>y", {"y"}},
      {"<span style='VISIBILITY : Hidden'>x</span>y", {"y"}},
      {"<p style='mso-hide:all'>x</p>y", {"y"}},
      {"<head><title>T</title><body>x", {"x"}},
      {"<button>Press</button><select><option>o</select>z", {"z"}},
      {"a<textarea>t</textarea>b<title>x</title>c", {"abc"}},
      {"<svg><svg></svg>in</svg>out", {"out"}},
      {"<embed>x", {"x"}},
      {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td></td></tr></table>", {"a | b", "c"}},
      {"<table><tr><td>c</td><td></td><td></td></tr></table>", {"c"}},
      {"<td><b>x</td><td>y", {"x | y"}},
      {"<blockquote>q</blockquote>", {"q"}},
      {"<pre>a  b\n\nc</pre>", {"a  b", "", "c"}},
      {"<pre>a\r\nb\rc</pre>", {"a", "b\rc"}},
      {"<q>x</q>", {"\xE2\x80\x9Cx\xE2\x80\x9D"}},
      {"<h2>T</h2>", {"T"}},
      {"a\vb\x01" "c", {"abc"}},
      {"<img src=\"http://x/t.gif\" alt=\"Logo\">", {"[image: Logo]"}},
      {"<img src=x width=1 height=1px alt=Logo>", {}},
      {"<img src='cid:a' width=' 2 ' height='0.5'>", {}},
      {"<script>alert(1)</script>ok", {"ok"}},
      {"a<!-- hidden -->b", {"ab"}},
      {"<p>a</p><br><br><p>b</p>", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(texts(reduce(c.html)), c.paragraphs) << c.html;
}

// The tokenizer skips these elements' content through their end tag, so hiding one of them
// must not hide what follows it.
TEST(HTMLReducerTests, HiddenRawTextElementsHideNothingAfterThem) {
  // Entry i here is closed by entry i of the list below, and the loop is bounded by this list
  // alone, so both must keep the same length and order. The first entry puts the hiding style on
  // an iframe inside a noscript, the others on the raw-text element itself.
  const std::vector<std::string> openings{
      "<noscript><iframe src='https://tags.test/ns' height='0' style=\"display:none;visibility:hidden\">",
      "<style type=\"text/css\" style=\"display:none;\">p { color: red }",
      "<script hidden>alert(1)",
      "<textarea style='visibility: hidden'>t",
      "<title style='mso-hide:all'>t",
      "<xmp hidden>x",
  };
  const std::vector<std::string> closings{"</iframe></noscript>", "</style>", "</script>", "</textarea>", "</title>", "</xmp>"};
  for (std::size_t i = 0; i < openings.size(); ++i) {
    const std::string html = openings[i] + closings[i] + "<p>Dear reader</p>";
    // Expecting exactly one paragraph checks two things at once: the element's own content is
    // gone, and the paragraph after its end tag is still there.
    EXPECT_EQ(texts(reduce(html)), std::vector<std::string>{"Dear reader"}) << html;
  }
}

// The budget is counted in what a reader sees as characters: each letter, sign and quotation
// mark is one, and a combining mark goes with the letter or space before it.
TEST(HTMLReducerTests, TheBudgetCountsGraphemes) {
  struct Case {
    std::string html;
    std::int64_t budget;
    std::string shown;
  };
  const std::string words = "caf\u00e9 \u20ac5 \u201cok\u201d \u00c5ngstr\u00f6m tail";
  for (const auto& c : std::vector<Case>{
           {words, 22, "caf\u00e9 \u20ac5 \u201cok\u201d \u00c5ngstr\u00f6m t"},
           {words, 21, "caf\u00e9 \u20ac5 \u201cok\u201d \u00c5ngstr\u00f6m"},
           {"ab \u0301cd ef", 6, "ab \u0301cd e"},
           {"ab \u0301cd ef", 5, "ab \u0301cd"},
           {"e\u0301\u00e9 x y", 3, "e\u0301\u00e9 x"},
       }) {
    EXPECT_EQ(texts(reduce(c.html, c.budget)), std::vector<std::string>{c.shown}) << c.html << " " << c.budget;
  }
}

// Nothing in means no paragraph at all, not one blank paragraph, and it does not count as
// truncated: the budget cut nothing off.
TEST(HTMLReducerTests, EmptyInput) {
  auto result = reduce("");
  EXPECT_TRUE(result.paragraphs.empty());
  EXPECT_EQ(result.omittedImages, 0);
  EXPECT_FALSE(result.truncated);
  EXPECT_FALSE(result.hasVisibleText());
}

TEST(HTMLReducerTests, Styles) {
  // The space after the end tag belongs to the unstyled run, so bold stops exactly at the tag.
  EXPECT_EQ(reduce("<b>bold</b> text").paragraphs[0].runs, (std::vector<TextRun>{bold("bold"), body(" text")}));
  // Neighbouring runs with the same style are joined: two b elements give the one run "ab". Code
  // that counts runs must not expect one per element.
  EXPECT_EQ(reduce("<b>a</b><b>b</b>").paragraphs[0].runs, (std::vector<TextRun>{bold("ab")}));
  // Here and in the next check a font-weight works in one direction: it can take away the bold of
  // a b element, but it does not make a span bold.
  EXPECT_EQ(reduce("<b style='font-weight: normal'>a</b>").paragraphs[0].runs, (std::vector<TextRun>{body("a")}));
  EXPECT_EQ(reduce("<span style='font-weight:bold'>a</span>").paragraphs[0].runs, (std::vector<TextRun>{body("a")}));
  // The b is never closed, yet both the separator and the second cell come out plain: formatting
  // opened inside a cell ends with that cell.
  EXPECT_EQ(reduce("<td><b>x</td><td>y").paragraphs[0].runs,
            (std::vector<TextRun>{bold("x"), placeholder(" | "), body("y")}));
  // The nested em elements test that styles are counted, not switched. Each start tag adds one and
  // each end tag takes one away, so italic ends at the second end tag and "f" is plain again.
  auto styled = reduce("<i>i</i><u>u</u><s>s</s><code>c</code><em><em>e</em></em>f").paragraphs[0].runs;
  // Stops the test here if the runs were split or joined differently, since the indexes below
  // would then read past the end.
  ASSERT_EQ(styled.size(), 6u);
  EXPECT_TRUE(styled[0].style.italic);
  EXPECT_TRUE(styled[1].style.underline);
  EXPECT_TRUE(styled[2].style.strikethrough);
  EXPECT_TRUE(styled[3].style.monospace);
  EXPECT_TRUE(styled[4].style.italic);
  EXPECT_EQ(styled[5], body("f"));
  // End tags of elements never opened change nothing and no counter goes below zero.
  EXPECT_EQ(reduce("</b></i></em>x<i>y</i>").paragraphs[0].runs,
            (std::vector<TextRun>{body("x"), italic("y")}));
}

TEST(HTMLReducerTests, FontWeights) {
  // The flag says whether an element that is bold by its tag stays so. A style that is silent
  // about weight, or gives the property no value, leaves it bold. Among numbers the line runs
  // between 500, which is not bold, and 501, which is; case, spaces and "!important" make no
  // difference.
  std::vector<std::pair<std::string, bool>> cases{
      {"", true},
      {"color: red", true},
      {"font-weight: normal", false},
      {"FONT-WEIGHT : lighter !important", false},
      {"font-weight:600", true},
      {"font-weight:500", false},
      {"font-weight:501;", true},
      {"font-weight: bolder", true},
      {"font-weight:", true},
  };
  for (const auto& [style, bold] : cases) EXPECT_EQ(HTMLReducer::emboldens({{"style", style}}), bold) << style;
  EXPECT_TRUE(HTMLReducer::emboldens({}));
}

TEST(HTMLReducerTests, ParagraphKindsAndDepths) {
  auto heading = reduce("<h2>T</h2>").paragraphs.at(0);
  EXPECT_EQ(heading.kind, Kind::heading);
  EXPECT_EQ(heading.headingLevel, 2);

  // When a heading stands inside a pre element the paragraph counts as preformatted, not as a
  // heading, and its text is monospaced.
  auto pre = reduce("<pre><h1>x</h1></pre>").paragraphs.at(0);
  EXPECT_EQ(pre.kind, Kind::preformatted);
  EXPECT_TRUE(pre.runs.at(0).style.monospace);

  auto quote = reduce("<blockquote>q</blockquote>");
  ASSERT_EQ(quote.paragraphs.size(), 1u);
  EXPECT_EQ(quote.paragraphs[0].quoteDepth, 1);

  auto quoted = reduce("<blockquote><p>a</p><p>b</p></blockquote>c");
  // Fixes the positions the next checks depend on: 0 is "a", 1 the blank inside the quote, 2 "b",
  // 3 the blank after it and 4 the "c" outside.
  ASSERT_EQ(texts(quoted), (std::vector<std::string>{"a", "", "b", "", "c"}));
  EXPECT_EQ(quoted.paragraphs[1].quoteDepth, 1);
  EXPECT_EQ(quoted.paragraphs[3].quoteDepth, 1);  // the blank after the quote belongs to it
  EXPECT_EQ(quoted.paragraphs[4].quoteDepth, 0);

  auto lists = reduce("<ol start=3><li>a</li><li>b<ul><li>c</li></ul></li></ol><li>d</li>").paragraphs;
  // The same HTML is reduced a second time just to compare its texts; the string must stay equal
  // to the one above, or the indexes into lists stop matching. The blanks sit at 2 and 4, around
  // the nested list.
  ASSERT_EQ(texts(reduce("<ol start=3><li>a</li><li>b<ul><li>c</li></ul></li></ol><li>d</li>")),
            (std::vector<std::string>{"a", "b", "", "c", "", "d"}));
  // Numbering starts at the start attribute and goes up by one per item, so start=3 gives "3." for
  // a and "4." for b. The nested ul then uses a bullet, U+2022, at depth 2.
  EXPECT_EQ(lists[0].listMarker, "3.");
  EXPECT_EQ(lists[0].listDepth, 1);
  EXPECT_EQ(lists[1].listMarker, "4.");
  EXPECT_EQ(lists[3].listMarker, "\xE2\x80\xA2");
  EXPECT_EQ(lists[3].listDepth, 2);
  // An li outside any list still gets a bullet, but its depth is 0 because no list is open around
  // it.
  EXPECT_EQ(lists[5].listMarker, "\xE2\x80\xA2");
  EXPECT_EQ(lists[5].listDepth, 0);

  // A start value with a leading space is not accepted as a number, so counting falls back to 1. A
  // minus sign directly before the digits is accepted.
  EXPECT_EQ(reduce("<ol start=' 2'><li>x").paragraphs.at(0).listMarker, "1.");
  EXPECT_EQ(reduce("<ol start=-2><li>x").paragraphs.at(0).listMarker, "-2.");
  // The start value is the largest signed 64-bit integer. Adding one for the second item would
  // overflow, so the number stays where it is and both items carry the same marker.
  EXPECT_EQ(reduce("<ol start=9223372036854775807><li>x<li>y").paragraphs.at(1).listMarker, "9223372036854775807.");
}

TEST(HTMLReducerTests, Links) {
  struct Case {
    std::string html;
    std::vector<TextRun> runs;
  };
  const std::string url = "https://www.example.com/x";
  // 193 letters and the 7 characters of "@b.test" make an address of 200. The last row expects its
  // written-out form to be cut after 120 characters and ended with an ellipsis, while the href
  // keeps the full length.
  const std::string longAddress = std::string(193, 'a') + "@b.test";
  std::vector<Case> cases{
      {"<a href='" + url + "'>Click</a>", {link("Click", url), target(" (www.example.com)", url)}},
      {"<a href='" + url + "'>" + url + "</a>", {link(url, url)}},
      {"<a href='" + url + "'>www.example.com</a>", {link("www.example.com", url)}},
      {"<a href='" + url + "'>example.com</a>", {link("example.com", url)}},
      {"<a href='" + url + "'>EXAMPLE.com/other</a>", {link("EXAMPLE.com/other", url)}},
      {"<a href='https://example.com/'>www.example.com?q</a>", {link("www.example.com?q", "https://example.com/")}},
      {"<a href='" + url + "'>example.community</a>",
       {link("example.community", url), target(" (www.example.com)", url)}},
      {"<a href=' mailto:Someone@Example.com '>Write</a>",
       {link("Write", "mailto:Someone@Example.com"), target(" <Someone@Example.com>", "mailto:Someone@Example.com")}},
      {"<a href='mailto:someone@example.com'>someone@example.com</a>",
       {link("someone@example.com", "mailto:someone@example.com")}},
      // A header block's address, written in its angle brackets, is drawn once.
      {"<a href='mailto:bob@domain.dom'>&lt;bob@domain.dom&gt;</a>",
       {link("<bob@domain.dom>", "mailto:bob@domain.dom")}},
      {"<a href='mailto:bob@domain.dom'>&lt;eve@domain.dom&gt;</a>",
       {link("<eve@domain.dom>", "mailto:bob@domain.dom"), target(" <bob@domain.dom>", "mailto:bob@domain.dom")}},
      {"<a href='" + url + "'></a>", {target("(www.example.com)", url)}},
      {"<a href='javascript:alert(1)'>x</a>", {body("x")}},
      {"<a href='data:text/html,x'>x</a>", {body("x")}},
      {"<a href='/relative'>x</a>", {body("x")}},
      {"<a>x</a>", {body("x")}},
      // A link whose end tag is missing, replaced by the next link or hidden away still shows
      // where it leads.
      {"<a href='" + url + "'>open", {link("open", url), target(" (www.example.com)", url)}},
      {"<a href='http://a.test/'>one<a href='http://b.test/'>two</a>",
       {link("one", "http://a.test/"), target(" (a.test)", "http://a.test/"), link("two", "http://b.test/"),
        target(" (b.test)", "http://b.test/")}},
      {"<a href='https://evil.example'>paypal.com<span hidden></a></span> more",
       {link("paypal.com more", "https://evil.example"), target(" (evil.example)", "https://evil.example")}},
      {"<a href='mailto:a&#1;b@c.test'>x</a>",
       {link("x", "mailto:a\001b@c.test"), target(" <a\u27E8U+0001\u27E9b@c.test>", "mailto:a\001b@c.test")}},
      // A written-out destination shows what is drawn as nothing or turns text around.
      {"<a href='https://x.test/\u202Egpj.exe'>x</a>",
       {link("x", "https://x.test/\u202Egpj.exe"), target(" (x.test)", "https://x.test/\u202Egpj.exe")}},
      {"<a href='https://e\u200Bvil\u202E.test/'>x</a>",
       {link("x", "https://e\u200Bvil\u202E.test/"),
        target(" (e\u27E8U+200B\u27E9vil\u27E8U+202E\u27E9.test)", "https://e\u200Bvil\u202E.test/")}},
      // A link's own text shows what is drawn as nothing or turns text around, the joiners
      // that composed characters need aside, and is compared with its destination as shown.
      {"<a href='https://evil1.example/'>https://bank.example.com\u200B/</a>",
       {link("https://bank.example.com\u27E8U+200B\u27E9/", "https://evil1.example/"),
        target(" (evil1.example)", "https://evil1.example/")}},
      {"<a href='https://evil.example/\u202Egpj.exe'>https://evil.example/\u202Egpj.exe</a>",
       {link("https://evil.example/\u27E8U+202E\u27E9gpj.exe", "https://evil.example/\u202Egpj.exe")}},
      {"<a href='https://x.test/'>\u2067moc\u00AD.knab\u2069\u200F</a>",
       {link("\u27E8U+2067\u27E9moc\u27E8U+00AD\u27E9.knab\u27E8U+2069\u27E9\u27E8U+200F\u27E9", "https://x.test/"),
        target(" (x.test)", "https://x.test/")}},
      {"<a href='https://x.test/'>\U0001F469\u200D\U0001F4BB\uFE0F x.test</a>",
       {link("\U0001F469\u200D\U0001F4BB\uFE0F x.test", "https://x.test/"), target(" (x.test)", "https://x.test/")}},
      {"<a href='http://user@[::1]:80/x'>x</a>",
       {link("x", "http://user@[::1]:80/x"), target(" ([::1])", "http://user@[::1]:80/x")}},
      {"<a href='mailto:" + longAddress + "'>x</a>",
       {link("x", "mailto:" + longAddress),
        target(" <" + std::string(120, 'a') + "\xE2\x80\xA6>", "mailto:" + longAddress)}},
  };
  for (const auto& c : cases) {
    auto result = reduce(c.html);
    // Each row is written to give a single paragraph. The assertion guards the index below, and
    // the streamed HTML tells which row failed.
    ASSERT_EQ(result.paragraphs.size(), 1u) << c.html;
    EXPECT_EQ(result.paragraphs[0].runs, c.runs) << c.html;
  }
}

// Outside links only the overrides, which draw letters backwards and would turn the
// destination after a link around with them, are shown by their code point; the marks,
// isolates and zero-width characters right-to-left and composed text use stay as written.
TEST(HTMLReducerTests, OverridesAreShownInEveryBody) {
  // The isolate U+2067 is closed by U+2069 inside the string itself. Left open, it would gain a
  // closing character at the end of the paragraph and the text would no longer come back
  // unchanged.
  const std::string kept = "\u05E9\u200F \u2067x\u2069 a\u200Cb\u200Bc \U0001F469\u200D\U0001F4BB";
  struct Case {
    std::string input;
    bool html;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases{
      {"<p>\u202Eexe.doc</p>", true, {"\u27E8U+202E\u27E9exe.doc"}},
      {"\u202Eexe.doc\n\u202Dcba", false, {"\u27E8U+202E\u27E9exe.doc", "\u27E8U+202D\u27E9cba"}},
      {"<p>\u202Ex <a href='https://b.test/'>y</a></p>", true, {"\u27E8U+202E\u27E9x y (b.test)"}},
      {"<p>" + kept + "</p>", true, {kept}},
      {kept, false, {kept}},
  };
  for (const auto& c : cases) {
    const HTMLReducer reducer;
    // The html flag chooses the entry point, so a single table covers both reduce() and
    // reduceText() with the same rule for overrides.
    EXPECT_EQ(texts(c.html ? reducer.reduce(c.input) : reducer.reduceText(c.input)), c.texts) << c.input;
  }
}

TEST(HTMLReducerTests, Hosts) {
  // The host is what lies between "//" and the path, lowercased, without user name and port. A
  // backslash ends it just as a slash does, as browsers read it. An IPv6 address keeps its
  // brackets, since its own colons would otherwise be taken for a port, and one whose bracket is
  // never closed gives no host. Neither does a mailto address or an empty host.
  std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"https://WWW.Example.com/x", "www.example.com"},
      {"http://user:pw@host.test:8080/p?q#f", "host.test"},
      {"http://h.test\\evil", "h.test"},
      {"http://[2001:db8::1]:443/", "[2001:db8::1]"},
      {"http://[2001:db8::1", std::nullopt},
      {"mailto:a@b.test", std::nullopt},
      {"https:///path", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(HTMLReducer::host(url), host) << url;
  // White space around the href is removed but its case is kept, so code that looks at the scheme
  // afterwards has to ignore case.
  EXPECT_EQ(HTMLReducer::clickableHref(std::string(" HTTPS://x.test \n")), "HTTPS://x.test");
  EXPECT_EQ(HTMLReducer::clickableHref(std::string("ftp://x.test")), std::nullopt);
  EXPECT_EQ(HTMLReducer::clickableHref(std::nullopt), std::nullopt);
}

TEST(HTMLReducerTests, Images) {
  auto remote = reduce("<img src='https://tracker.test/logo.png' alt=' Logo '>");
  EXPECT_EQ(remote.omittedImages, 1);
  EXPECT_EQ(remote.paragraphs.at(0).runs, (std::vector<TextRun>{placeholder("[image: Logo]")}));

  // Without an alt text there is nothing to write in the picture's place. It leaves no paragraph,
  // and the count is the one sign that it was there.
  auto silent = reduce("<img src='https://tracker.test/x.png'>");
  EXPECT_EQ(silent.omittedImages, 1);
  EXPECT_TRUE(silent.paragraphs.empty());

  // A tiny picture is left out of the count when both sides are known to be tiny. With the width
  // alone the height is unknown and the picture counts. One that is hidden by its attribute is
  // counted as well.
  EXPECT_EQ(reduce("<img src='https://t.test/p.gif' width='1' height='1'>").omittedImages, 0);
  EXPECT_EQ(reduce("<img src='https://t.test/p.gif' width='1px' height='1px'>").omittedImages, 0);
  EXPECT_EQ(reduce("<img src='https://t.test/p.gif' width='1'>").omittedImages, 1);
  EXPECT_EQ(reduce("<img hidden src='https://t.test/p.gif'>").omittedImages, 1);

  // The percent escapes decode to "<part1>" and the angle brackets are then removed, leaving the
  // bare ID "part1". The missing height stays nullopt instead of becoming 0, and the missing alt
  // becomes an empty string.
  auto inlined = reduce("<img src=\"cid:%3Cpart1%3E\" width=\"100\">");
  EXPECT_EQ(inlined.omittedImages, 0);
  InlineImage image{"part1", 100.0, std::nullopt, ""};
  EXPECT_EQ(inlined.paragraphs.at(0).runs, std::vector<TextRun>{imageRun(image)});
  EXPECT_EQ(inlined.inlineImages(), std::vector<InlineImage>{image});

  // Inside a clickable link the picture takes the link's destination; the space before it
  // is body text.
  auto linked = reduce("<a href='https://x.test/'>see <img src='cid:a' alt='A'></a>");
  auto& runs = linked.paragraphs.at(0).runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], link("see ", "https://x.test/"));
  EXPECT_EQ(runs[1].text, "\xEF\xBF\xBC");
  EXPECT_EQ(runs[1].href, "https://x.test/");
  // A picture does not name the link's host in text, so the destination still follows it as a
  // third run.
  EXPECT_EQ(runs[2].role, Role::linkTarget);
}

TEST(HTMLReducerTests, ContentIDs) {
  // The scheme is matched in any case and white space around it is dropped, but the ID keeps its
  // own case. A broken escape such as "%ZZ" stays as written. An ID that ends up empty counts as
  // none. The length limit applies to the part after "cid:": 998 characters are accepted, 999 are
  // not.
  std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases{
      {" CID:%3Cpart1%3E ", "part1"},
      {"cid:<Logo@Example>", "Logo@Example"},
      {"cid:a%ZZ", "a%ZZ"},
      {"cid:", std::nullopt},
      {"cid:<>", std::nullopt},
      {"image.png", std::nullopt},
      {std::nullopt, std::nullopt},
      {"cid:" + std::string(998, 'x'), std::string(998, 'x')},
      {"cid:" + std::string(999, 'x'), std::nullopt},
  };
  for (const auto& [source, id] : cases) EXPECT_EQ(HTMLReducer::contentID(source), id) << source.value_or("(none)");
}

TEST(HTMLReducerTests, Budget) {
  auto cut = reduce("<p>abcdefgh</p>", 5);
  EXPECT_EQ(texts(cut), std::vector<std::string>{"abcde"});
  EXPECT_TRUE(cut.truncated);

  // With no budget the first letter already fails to fit, so the result is empty and yet marked as
  // truncated. That flag is what tells it apart from an empty input.
  auto none = reduce("<p>a</p>", 0);
  EXPECT_TRUE(none.paragraphs.empty());
  EXPECT_TRUE(none.truncated);

  // Using up the budget exactly is not truncation; there must be something left that did not fit.
  auto exact = reduce("abcde", 5);
  EXPECT_FALSE(exact.truncated);

  // Characters are user-perceived ones: a flag and an accented letter count one each.
  auto clusters = reduce("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "e\xCC\x81xyz", 2);
  EXPECT_EQ(texts(clusters), std::vector<std::string>{"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "e\xCC\x81"});

  // A pile of combining marks is one character, but past 64 bytes each byte counts, in HTML
  // and plain text alike, so a hostile grapheme cannot carry megabytes past the budget; a cut
  // falls between code points.
  std::string pile = "a";
  for (int i = 0; i < 100; ++i) pile += "\xCC\x81";
  // The pile is 1 + 100 * 2 = 201 bytes, well over 64, so it is charged by the byte. Of a budget
  // of 150, the a and 74 marks take 149; the next mark needs two bytes and only one is left, so
  // the cut comes there and not in the middle of a mark.
  for (const auto& reduced : {reduce(pile + "bc", 150), HTMLReducer{150}.reduceText(pile + "bc")}) {
    ASSERT_EQ(texts(reduced).size(), 1u);
    EXPECT_EQ(texts(reduced)[0], pile.substr(0, 149));
    EXPECT_TRUE(reduced.truncated);
  }
  // 201 for the pile and one each for b and c make 203, so the whole text just fits.
  EXPECT_EQ(texts(reduce(pile + "bc", 203)), std::vector<std::string>{pile + "bc"});
  // 1 + 31 * 2 = 63 bytes stays within the limit, so this cluster costs one like any other
  // character and a budget of 2 has room for the b.
  std::string short_ = "a";
  for (int i = 0; i < 31; ++i) short_ += "\xCC\x81";
  EXPECT_EQ(texts(reduce(short_ + "bc", 2)), std::vector<std::string>{short_ + "b"});

  // A link's text shown with labels is cut to the budget like any other, however many more
  // labels the flood holds.
  std::string overrides;
  for (int i = 0; i < 10000; ++i) overrides += "\u202E";
  for (const int labels : {0, 1, 3}) {
    std::string expected;
    for (int i = 0; i < labels; ++i) expected += "\u27E8U+202E\u27E9";
    // A label such as the one for U+202E is eight characters long, so the budget is meant to hold
    // exactly 0, 1 or 3 whole labels.
    const HTMLReducer reducer{8 * labels};
    for (const auto& labelled : {reducer.reduce("<a href='https://x.test/'>" + overrides + "</a>"),
                                 reducer.reduceText(overrides)}) {
      EXPECT_TRUE(labelled.truncated) << labels;
      // The paragraphs' texts are joined because a budget of 0 may leave no paragraph to index;
      // the sum is then the expected empty string.
      std::string shown;
      for (const auto& p : labelled.paragraphs) shown += p.text();
      EXPECT_EQ(shown, expected) << labels;
    }
  }

  // A rule costs one character, so that a flood of rules ends in truncation too.
  auto rules = reduce("<hr><hr><hr><hr>", 3);
  // Three rules use up the budget of 3 and the fourth is dropped. The blanks between them cost
  // nothing, otherwise the third rule would not fit.
  EXPECT_EQ(texts(rules), (std::vector<std::string>{rule, "", rule, "", rule}));
  EXPECT_TRUE(rules.truncated);
  auto textThenRule = reduce("ab<hr>", 2);
  EXPECT_EQ(texts(textThenRule), std::vector<std::string>{"ab"});
  EXPECT_TRUE(textThenRule.truncated);

  // The rest of the input is not read once the budget is used up.
  auto stopped = reduce("abc<img src=x>", 2);
  EXPECT_EQ(stopped.omittedImages, 0);
}

TEST(HTMLReducerTests, DeepNestingNeedsNoStack) {
  // A reducer that called itself for each open element could run out of stack on 100000 of them.
  // The x at the very bottom must still come out.
  std::string divs;
  for (int i = 0; i < 100000; ++i) divs += "<div>";
  divs += "x";
  EXPECT_EQ(texts(reduce(divs)), std::vector<std::string>{"x"});

  std::string bolds;
  for (int i = 0; i < 100000; ++i) bolds += "<b>";
  bolds += "y";
  EXPECT_TRUE(reduce(bolds).paragraphs.at(0).runs.at(0).style.bold);

  std::string cells;
  // The end tags do not match what was opened: no td is open, so each of those is a stray inside
  // 20000 nested tables. Looking through all the open elements for each one would take up to 20000
  // * 20000 steps.
  for (int i = 0; i < 20000; ++i) cells += "<table><caption>";
  for (int i = 0; i < 20000; ++i) cells += "</td></table>";
  EXPECT_TRUE(reduce(cells).paragraphs.empty());
}

TEST(HTMLReducerTests, NestingPastTheCapIsShownAtItAndCounted) {
  const int cap = HTMLReducer::maxNestingDepth;
  struct Case {
    std::string open, close;
    int depth;
  };
  // Two cases go far past the cap, one through quotes and one through lists. The third sits
  // exactly on it, which must not count as flattened.
  for (const Case& c : {Case{"<blockquote>", "</blockquote>", 1000000}, Case{"<ul><li>", "</li></ul>", 100000},
                        Case{"<blockquote>", "</blockquote>", cap}}) {
    // The trace names the opening tags and the depth because the HTML itself, up to a million tags
    // long, is too big to print.
    SCOPED_TRACE(c.open + std::to_string(c.depth));
    std::string html;
    for (int i = 0; i < c.depth; ++i) html += c.open;
    html += "deep";
    for (int i = 0; i < c.depth; ++i) html += c.close;
    html += "<p>after</p>";
    const HTMLReducer::Result result = reduce(html);
    ASSERT_EQ(texts(result).back(), "after");
    const auto& deep = result.paragraphs.front();
    EXPECT_EQ(deep.text(), "deep");
    // Each case nests either quotes or lists, so the larger of the two depths is the one under
    // test.
    EXPECT_EQ(std::max(deep.quoteDepth, deep.listDepth), cap);
    EXPECT_EQ(result.flattenedParagraphs, c.depth > cap ? 1 : 0);
    for (const auto& paragraph : result.paragraphs) {
      EXPECT_LE(paragraph.quoteDepth, cap);
      EXPECT_LE(paragraph.listDepth, cap);
    }
  }
}

// The promises every result keeps, whatever the input.
void expectInvariants(const HTMLReducer::Result& result, const std::string& label) {
  SCOPED_TRACE(label);
  if (!result.paragraphs.empty()) {
    EXPECT_FALSE(result.paragraphs.front().isEmpty());
    EXPECT_FALSE(result.paragraphs.back().isEmpty());
  }
  for (std::size_t i = 0; i < result.paragraphs.size(); ++i) {
    const auto& p = result.paragraphs[i];
    if (i > 0) {
      // Two blank paragraphs never follow each other. Together with the check on both ends, this
      // means that a blank always has content on either side.
      EXPECT_FALSE(p.isEmpty() && result.paragraphs[i - 1].isEmpty());
    }
    if (p.kind == Kind::rule) {
      EXPECT_TRUE(p.runs.empty());
    }
    for (const TextRun& run : p.runs) {
      EXPECT_EQ(validUtf8(std::string_view(run.text)), run.text);
      if (run.role != Role::body) {
        // Bold, italic and the other styles belong to body text. Separators, destinations and
        // pictures must carry the default style even when they stand inside a b element.
        EXPECT_EQ(run.style, HTMLReducer::Run::Style{});
      }
      if (run.role == Role::inlineImage) {
        EXPECT_TRUE(run.image && run.text == "\xEF\xBF\xBC");
      }
      if (run.href) {
        std::string scheme = run.href->substr(0, 8);
        for (char& ch : scheme) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
        EXPECT_TRUE(scheme.rfind("http://", 0) == 0 || scheme.rfind("https://", 0) == 0 || scheme.rfind("mailto:", 0) == 0)
            << *run.href;
      }
    }
  }
}

TEST(HTMLReducerTests, Invariants) {
  const std::string html =
      "<p>a<b>b</b><i>c</i></p><br><br><a href='https://x.test'>link</a> <img src='cid:x'> <td>1<td>2"
      "<hr><img src='https://y.test/p.png' alt='p'><a href='javascript:x'>j</a>";
  auto result = reduce(html);
  // Without this an empty result would satisfy the invariants and the test would prove nothing.
  ASSERT_FALSE(result.paragraphs.empty());
  expectInvariants(result, html);
}

// Real messages read as if they were HTML: whatever their bytes, the promises hold.
TEST(HTMLReducerTests, CorpusSweep) {
  auto files = test::corpusFiles({".eml", ".emlx", ".mhtml", ".mht"});
  if (files.empty()) GTEST_SKIP() << "no corpus here";
  for (const auto& file : files) {
    const Bytes bytes = test::readFixture(file);
    // The bytes are mail files with any encoding inside, so they are first turned into valid
    // UTF-8. The temporary made for that lives until the end of the whole expression, which covers
    // both the reduction and the checks.
    expectInvariants(HTMLReducer().reduce(validUtf8(ByteView(bytes))), file.string());
  }
}

TEST(HTMLReducerTests, PlainText) {
  HTMLReducer reducer;
  EXPECT_EQ(texts(reducer.reduceText("a\r\n\r\nb")), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(texts(reducer.reduceText("\n\na\n\n")), std::vector<std::string>{"a"});
  // Unlike in HTML, spaces and tabs in plain text are kept, at the ends of a line too, while the
  // "\r" at the end is dropped.
  EXPECT_EQ(texts(reducer.reduceText("  x\ty \r")), std::vector<std::string>{"  x\ty "});
  EXPECT_EQ(texts(reducer.reduceText("a\vb")), std::vector<std::string>{"ab"});
  EXPECT_TRUE(reducer.reduceText("").paragraphs.empty());

  HTMLReducer small{3};
  auto cut = small.reduceText("abc\nd");
  EXPECT_EQ(texts(cut), std::vector<std::string>{"abc"});
  EXPECT_TRUE(cut.truncated);
  auto whole = small.reduceText("abc");
  EXPECT_EQ(texts(whole), std::vector<std::string>{"abc"});
  EXPECT_FALSE(whole.truncated);
  // A line break costs one character: "ab" takes 2, the break 1, and the last 1 goes to "c".
  EXPECT_EQ(texts(HTMLReducer{4}.reduceText("ab\ncdef")), (std::vector<std::string>{"ab", "c"}));
  EXPECT_EQ(reducer.reduceText("x").paragraphs.at(0).runs, std::vector<TextRun>{body("x")});
}

}  // namespace
}  // namespace letterwise

namespace letterwise {
namespace {

// Text hidden by a style is left out, and said, only when one of the style's own declarations
// hides it: a property counts under its own name, whatever its case, spaces and importance.
TEST(HTMLReducerTests, HiddenIsReadFromTheStylesOwnDeclarations) {
  struct Case {
    std::string style;
    bool hides;
  };
  // Among repeated declarations the last one wins, unless an earlier one is "!important". In
  // "displ\\61y" the C++ literal leaves one backslash, and CSS reads \61 as the letter a, so the
  // name is display after all. Semicolons inside url(...) or quotes do not start a new
  // declaration. Sizes and opacities hide at zero, whatever the unit, but not at 0.5.
  const std::vector<Case> cases{
      {"display:none", true},
      {"DISPLAY : none !important", true},
      {"Display:NONE!IMPORTANT", true},
      {"x-display:none", false},
      {"mso-display:none", false},
      {"color:red; display :\tnone", true},
      {"display:none; display:block", false},
      {"display:none !important; display:block", true},
      {"display:block; display:none", true},
      {"visibility:hidden", true},
      {"visibility:visible", false},
      {"font-size:0", true},
      {"font-size:0px", true},
      {"FONT-SIZE: 0.0em", true},
      {"font-size:0pt !important", true},
      {"font-size:0%", true},
      {"font-size:0.5px", false},
      {"font-size:10px", false},
      {"max-font-size:0", false},
      {"line-height:0", false},
      {"opacity:0", true},
      {"opacity: 0.0", true},
      {"opacity:0.5", false},
      {"x-opacity:0", false},
      {"mso-hide:all", true},
      {"displ\\61y:none", true},
      {"display:/* a comment */none", true},
      {"background:url(a;display:none)", false},
      {"font-family:'x;display:none'", false},
      {"", false},
      {";;display", false},
  };
  for (const auto& c : cases) {
    // The style goes into a double-quoted attribute, so a row may contain single quotes but not
    // double ones.
    const auto result = reduce("<p>a<span style=\"" + c.style + "\">hid</span>b</p>");
    EXPECT_EQ(texts(result), std::vector<std::string>{c.hides ? "ab" : "ahidb"}) << c.style;
    EXPECT_EQ(result.hiddenText, c.hides) << c.style;
  }
  EXPECT_TRUE(reduce("<div hidden>secret</div>x").hiddenText);
  // What every body leaves out, and an element hidden with nothing in it, is not hidden text.
  EXPECT_FALSE(reduce("<head><title>T</title></head><script>x</script><p>x</p>").hiddenText);
  // White space alone in a hidden element does not set the flag, as no reader misses anything.
  EXPECT_FALSE(reduce("<div style='display:none'> </div>x").hiddenText);
}

// A picture's description is written as a name: no override, embedding, isolate, mark,
// invisible character or control in it reaches any view raw, and its white space is
// collapsed as a reader collapses an attribute's.
TEST(HTMLReducerTests, PictureDescriptionsAreLabelled) {
  struct Case {
    std::string alt;
    std::string shown;
  };
  // Stricter than for body text: marks and isolates that a paragraph may keep are labelled here,
  // and so is a variation selector. U+2028 counts as white space and becomes one space, while the
  // control U+0001 is dropped without a label.
  const std::vector<Case> cases{
      {"invoice\u202Egpj.exe", "invoice\u27E8U+202E\u27E9gpj.exe"},
      {"a\u202Ab\u202Bc\u202Cd", "a\u27E8U+202A\u27E9b\u27E8U+202B\u27E9c\u27E8U+202C\u27E9d"},
      {"\u2066a\u2067b\u2068c\u2069", "\u27E8U+2066\u27E9a\u27E8U+2067\u27E9b\u27E8U+2068\u27E9c\u27E8U+2069\u27E9"},
      {"x\u200Ey\u200Fz\u061C", "x\u27E8U+200E\u27E9y\u27E8U+200F\u27E9z\u27E8U+061C\u27E9"},
      {"pay\u200Bpal\u2060\uFE0F", "pay\u27E8U+200B\u27E9pal\u27E8U+2060\u27E9\u27E8U+FE0F\u27E9"},
      {"one\ntwo\r\n\tthree", "one two three"},
      {"line\u2028break\u0085\x01", "line break"},
  };
  for (const auto& c : cases) {
    // The same description is checked along both routes it can take: inside the placeholder of a
    // remote picture, and in the alt field of an embedded one, which other code reads directly.
    EXPECT_EQ(texts(reduce("<img src='https://t.test/a.png' alt='" + c.alt + "'>")),
              std::vector<std::string>{"[image: " + c.shown + "]"})
        << c.alt;
    const auto inlined = reduce("<img src='cid:a' alt='" + c.alt + "'>").inlineImages();
    ASSERT_EQ(inlined.size(), 1u);
    EXPECT_EQ(inlined[0].alt, c.shown) << c.alt;
  }
}

// A picture written into the HTML is named for what it is, and not counted with those
// that would be loaded from elsewhere.
TEST(HTMLReducerTests, PicturesWrittenIntoTheHTMLAreNamed) {
  // The first source shows that the scheme is recognised despite a leading space and capitals. The
  // second has no alt, so its placeholder goes without a name. The two follow each other with
  // nothing between them, as the img tags do.
  const auto named = reduce("<img src=' DATA:image/png;base64,AAAA' alt='Chart'><img src='data:image/gif,x'>");
  EXPECT_EQ(named.omittedImages, 0);
  EXPECT_EQ(texts(named), std::vector<std::string>{"[image: Chart \u2014 not shown: written into the HTML][image "
                                                   "\u2014 not shown: written into the HTML]"});
}

// A joiner or variation selector in a link's text stays inside a composed emoji and is
// labelled after a host's letters, where it hides something.
TEST(HTMLReducerTests, LinkTextsLabelSelectorsAfterAHost) {
  struct Case {
    std::string text;
    std::string shown;
  };
  // What stands before the character decides. U+FE0F stays after the envelope U+2709 but is
  // labelled after the last letter of "bank.example", and U+200D stays between two emoji but is
  // labelled after the k of "bank".
  const std::vector<Case> cases{
      {"bank.example\uFE0F", "bank.example\u27E8U+FE0F\u27E9"},
      {"bank\u200D.example", "bank\u27E8U+200D\u27E9.example"},
      {"bank.example\U000E0100/", "bank.example\u27E8U+E0100\u27E9/"},
      {"\u2709\uFE0F mail", "\u2709\uFE0F mail"},
      {"\U0001F469\u200D\U0001F4BB\uFE0F x", "\U0001F469\u200D\U0001F4BB\uFE0F x"},
  };
  for (const auto& c : cases) {
    const auto result = reduce("<a href='https://evil.test/'>" + c.text + "</a>");
    ASSERT_FALSE(result.paragraphs.empty());
    // Looks at the first run alone, which is the link's text; a destination, where one is written,
    // comes in a run after it.
    EXPECT_EQ(result.paragraphs[0].runs.at(0).text, c.shown) << c.text;
  }
}

// Whatever embeddings and isolates a paragraph opens are closed before it ends, and before
// anything Letterwise writes into it, so that none carries Letterwise's words in its direction.
TEST(HTMLReducerTests, EmbeddingsAndIsolatesCloseBeforeLetterwisesWords) {
  struct Case {
    std::string input;
    bool html;
    std::vector<std::string> texts;
  };
  // Closing characters are added innermost first: an isolate U+2067 with an embedding U+202A
  // inside it ends in U+202C and then U+2069. The kinds do not close each other, so a U+2069
  // inside an embedding stays as written and U+202C is still added. Closing happens before a
  // destination, a picture's placeholder, a cell separator and a line break, and in plain text at
  // the end of each line. Pairs already closed gain nothing.
  const std::vector<Case> cases{
      {"<p>\u202Babc <a href='https://e.test/'>x</a></p>", true, {"\u202Babc x\u202C (e.test)"}},
      {"<p>\u2067a\u202Ab</p><p>c</p>", true, {"\u2067a\u202Ab\u202C\u2069", "", "c"}},
      {"<p>\u2067a\u2069b \u2066c\u2069</p>", true, {"\u2067a\u2069b \u2066c\u2069"}},
      {"<p>\u202Ba\u2069b</p>", true, {"\u202Ba\u2069b\u202C"}},
      {"<p>\u2067a\u202Cb</p>", true, {"\u2067a\u202Cb\u2069"}},
      {"<p>\u2068a<img src='https://t.test/a.png' alt='L'></p>", true, {"\u2068a\u2069[image: L]"}},
      {"<table><tr><td>\u202Ax</td><td>y</td></tr></table>", true, {"\u202Ax\u202C | y"}},
      {"a\u202B<br>b", true, {"a\u202B\u202C", "b"}},
      {"\u202Ba\n\u2066b\u2069\nc\u2067", false, {"\u202Ba\u202C", "\u2066b\u2069", "c\u2067\u2069"}},
  };
  for (const auto& c : cases) {
    const HTMLReducer reducer;
    EXPECT_EQ(texts(c.html ? reducer.reduce(c.input) : reducer.reduceText(c.input)), c.texts) << c.input;
  }
}

}  // namespace
}  // namespace letterwise
