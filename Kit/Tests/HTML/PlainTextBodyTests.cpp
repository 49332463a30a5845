/*
 * Checks which text is shown for a message and how formatted content is laid out as plain lines.
 * PlainTextBody::make takes the sender's text if it has visible content, and otherwise reduces the
 * HTML to paragraphs and writes them out through textFrom. The tests enter that path at three
 * points: make() with a message, textOfHTML() with markup, and textOf() with paragraphs built by
 * hand.
 */
#include <gtest/gtest.h>

#include "HTML/Runs.hpp"
#include "LetterwiseKit/HTML/PlainTextBody.hpp"

namespace letterwise {
namespace {

using test::makeRun;
using test::Role;
using test::TextRun;
using Paragraph = HTMLReducer::Paragraph;

const std::string dashes = "\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94\xE2\x80\x94";

Paragraph paragraph(std::vector<TextRun> runs) {
  Paragraph p;
  p.runs = std::move(runs);
  return p;
}

Paragraph rule() {
  Paragraph p;
  p.kind = Paragraph::Kind::rule;
  return p;
}

// Skips the HTML reducer, so a test can set depths and markers directly without finding markup
// that produces them.
std::string textOf(std::vector<Paragraph> paragraphs) {
  HTMLReducer::Result result;
  result.paragraphs = std::move(paragraphs);
  return PlainTextBody::textFrom(result);
}

std::string textOfHTML(std::string_view html) { return PlainTextBody::textFrom(HTMLReducer().reduce(html)); }

TEST(PlainTextBodyTests, ChoosesTheSendersTextWhenItHasContent) {
  // Both versions are present, and the sender's comes back untouched, with its leading spaces and
  // line end.
  ParsedMessage message;
  message.text = "  Hello\n";
  message.html = "<p>Other</p>";
  auto body = PlainTextBody::make(message, HTMLReducer());
  EXPECT_EQ(body, (PlainTextBody{"  Hello\n", PlainTextBody::Source::senders}));
  EXPECT_EQ(body.note(), "This is the plain-text version the sender included.");

  // Blank goes beyond ASCII here: a no-break space, a line separator and U+0085 don't count as
  // content either, so the HTML is used.
  message.text = " \r\n\t\xC2\xA0\xE2\x80\xA8\v\f\xC2\x85";
  body = PlainTextBody::make(message, HTMLReducer());
  EXPECT_EQ(body, (PlainTextBody{"Other", PlainTextBody::Source::madeFromFormatting}));
  EXPECT_EQ(body.note(), "This email has no plain-text version, so Letterwise made one from its formatting.");

  message.text.reset();
  message.html.reset();
  EXPECT_EQ(PlainTextBody::make(message, HTMLReducer()), (PlainTextBody{"", PlainTextBody::Source::madeFromFormatting}));

  // The limit belongs to the reducer passed in: built with 3, it cuts "abcdef" to "abc".
  message.html = "<p>abcdef</p>";
  EXPECT_EQ(PlainTextBody::make(message, HTMLReducer{3}).text, "abc");
}

TEST(PlainTextBodyTests, Lines) {
  struct Case {
    std::string html;
    std::string text;
  };
  // Neighbouring list items are joined by one line break, other paragraphs by a blank line. An
  // empty item prints nothing but still uses up its number, hence "1." and then "3.". The mailto
  // scheme is matched in any letter case. Character references in a destination are decoded first,
  // so "&#27;" arrives as a real control character and is then spelled out as its code point.
  std::vector<Case> cases{
      {"", ""},
      {"<p> </p><div>\t</div>", ""},
      {"<hr>", dashes},
      {"<p>a</p><hr><p>b</p>", "a\n\n" + dashes + "\n\nb"},
      {"<ul><li>a</li><li>b</li></ul>c", "\xE2\x80\xA2 a\n\xE2\x80\xA2 b\n\nc"},
      {"<ol><li>a</li><li> </li><li>b</li></ol>", "1. a\n3. b"},
      {"<blockquote><blockquote>q</blockquote></blockquote>", ">> q"},
      {"a<br>b", "a\n\nb"},
      {"<p>a</p><p>b</p>", "a\n\nb"},
      {"<a href='https://www.example.com/x?y'>Click</a>", "Click (https://www.example.com/x?y)"},
      {"<a href='MAILTO:someone@example.com'>Write</a>", "Write <someone@example.com>"},
      // The destination is text like any other: no escape sequences or controls reach it.
      {"<a href='https://x.test/&#27;[2J&#1;a'>Click</a>",
       "Click (https://x.test/\u27E8U+001B\u27E9[2J\u27E8U+0001\u27E9a)"},
      {"<a href='https://evil.example/\u202Egpj.exe'>photo</a>",
       "photo (https://evil.example/\u27E8U+202E\u27E9gpj.exe)"},
      {"<a href='https://evil.example/a  b\u200B'>x</a>",
       "x (https://evil.example/a \u27E82 spaces\u27E9 b\u27E8U+200B\u27E9)"},
      {"<img src='cid:a' alt='Logo'> and <img src='cid:b'>", "[image: Logo] and [image]"},
      {"<img src='https://x.test/p.png' alt='Remote'>", "[image: Remote]"},
      {"<table><tr><td>a</td><td>b</td></tr></table>", "a | b"},
  };
  for (const auto& c : cases) EXPECT_EQ(textOfHTML(c.html), c.text) << c.html;
}

TEST(PlainTextBodyTests, MarkersAndQuotes) {
  Paragraph item = paragraph({makeRun("text")});
  item.listMarker = "-";
  // The first list level isn't indented and further ones add two spaces each: depth 3 gives four,
  // after the "> " of the quote.
  item.listDepth = 3;
  item.quoteDepth = 1;
  EXPECT_EQ(textOf({item}), ">     - text");

  Paragraph first = paragraph({makeRun("a")});
  first.listMarker = "1.";
  first.listDepth = 1;
  Paragraph second = first;
  second.runs = {makeRun("b")};
  second.listMarker = "2.";
  // The empty paragraph is dropped before spacing is decided, so the two items still count as
  // neighbours and get no blank line between them.
  EXPECT_EQ(textOf({first, paragraph({}), second, paragraph({makeRun("c")})}), "1. a\n2. b\n\nc");

  EXPECT_EQ(textOf({rule()}), dashes);
  EXPECT_EQ(textOf({paragraph({makeRun("a")}), rule(), paragraph({makeRun("b")})}), "a\n\n" + dashes + "\n\nb");

  // A link-target run without href keeps its own text.
  EXPECT_EQ(textOf({paragraph({makeRun("x"), makeRun(" (y)", Role::linkTarget)})}), "x (y)");
  // Absurd nesting does not make absurd lines.
  Paragraph deep = paragraph({makeRun("d")});
  // One ">" per level would already make 100000 characters, so the result stays under 200 bytes
  // only if both depths are capped.
  deep.quoteDepth = 100000;
  deep.listDepth = 100000;
  deep.listMarker = "-";
  EXPECT_LT(textOf({deep}).size(), 200u);
}

}  // namespace
}  // namespace letterwise
