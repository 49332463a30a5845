/*
 * Runs the tokenizer over a table of inputs and compares whole token lists, then checks the
 * decoding of character references and the cleaning of displayable text as functions of their own.
 * Table input passes through tokenize(), which pulls tokens until next() yields nothing, and the
 * expected lists are built with text(), start() and end(). PrintTo stands in the namespace of
 * HTMLToken, outside the unnamed one, because googletest finds it there by argument-dependent
 * lookup when it reports a mismatch.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/HTML/HTMLTokenizer.hpp"

namespace letterwise {

// Readable failures.
void PrintTo(const HTMLToken& token, std::ostream* os) {
  // Indexed by the numeric value of Kind, so these strings must stay in the order of its
  // enumerators.
  const char* kinds[] = {"text", "start", "end"};
  *os << kinds[static_cast<int>(token.kind)] << "(" << (token.kind == HTMLToken::Kind::text ? token.text : token.name);
  for (const auto& [k, v] : token.attributes) *os << " " << k << "=" << v;
  *os << ")";
}

namespace {

using Tokens = std::vector<HTMLToken>;

Tokens tokenize(std::string html) {
  HTMLTokenizer tokenizer(std::move(html));
  Tokens tokens;
  while (auto token = tokenizer.next()) tokens.push_back(*token);
  return tokens;
}

HTMLToken text(std::string t) { return HTMLToken::makeText(std::move(t)); }
HTMLToken start(std::string n, HTMLAttributes a = {}) { return HTMLToken::makeStartTag(std::move(n), std::move(a)); }
HTMLToken end(std::string n) { return HTMLToken::makeEndTag(std::move(n)); }

TEST(HTMLTokenizerTests, Tokens) {
  struct Case {
    std::string html;
    Tokens tokens;
  };
  // A "<" that opens no tag becomes a text token of its own and is not merged with its neighbours.
  // A comment's end is sought after its opening, so "<!-->x-->y" leaves just "y", while a CDATA
  // section stops at the first ">". Of two attributes with one name the first wins. Script, style,
  // title and textarea yield their start tag but neither their content nor their end tag, and
  // "</stylex>" does not close a style.
  std::vector<Case> cases{
      {"", {}},
      {"<", {text("<")}},
      {"a < b", {text("a "), text("<"), text(" b")}},
      {"x<3", {text("x"), text("<"), text("3")}},
      {"<!-- x -->y", {text("y")}},
      {"<!-- never closed", {}},
      {"<!-->x-->y", {text("y")}},
      {"<!DOCTYPE html><p>", {start("p")}},
      {"<![CDATA[x]]>", {}},
      {"<![CDATA[a>b]]>", {text("b]]>")}},
      {"<?xml version='1.0'?>a", {text("a")}},
      {"</ p>", {text("<"), text("/ p>")}},
      {"</P x=1>", {end("p")}},
      {"</div", {end("div")}},
      {"<A HREF='X' href=y Title = T>", {start("a", {{"href", "X"}, {"title", "T"}})}},
      {"<br/>", {start("br")}},
      {"<a href=x/>", {start("a", {{"href", "x/"}})}},
      {"<img alt=\"a &amp; b\" title=' t '>", {start("img", {{"alt", "a & b"}, {"title", " t "}})}},
      {"<input hidden disabled=>", {start("input", {{"hidden", ""}, {"disabled", ""}})}},
      {"<p =x id=1>", {start("p", {{"id", "1"}})}},
      {"<a href=\"never closed>t", {start("a", {{"href", "never closed>t"}})}},
      {"<div class=a", {start("div", {{"class", "a"}})}},
      {"<script>if (a<b) {}</SCRIPT >after", {start("script"), text("after")}},
      {"<style>p{}</stylex></style>z", {start("style"), text("z")}},
      {"<title>t", {start("title")}},
      {"<textarea><b>x</b></textarea", {start("textarea")}},
      {"<DIV>é</DIV>", {start("div"), text("é"), end("div")}},
      {"<P>&lt;b&gt;</P>", {start("p"), text("<b>"), end("p")}},
      {"a\xff<b>", {text("a\xEF\xBF\xBD"), start("b")}},
  };
  for (const auto& c : cases) EXPECT_EQ(tokenize(c.html), c.tokens) << c.html;
}

TEST(HTMLTokenizerTests, NonAsciiNamesAreLowerCasedFully) {
  // Lower-casing can lengthen a name: "İ" takes two bytes in UTF-8 and becomes "i" plus a
  // combining dot, three bytes, so it can't be done byte by byte in place.
  auto tokens = tokenize("<DİV ÄTTR=1>");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].name, "di\xCC\x87v");
  EXPECT_NE(tokens[0].attribute("\xC3\xA4ttr"), nullptr);
}

TEST(HTMLTokenizerTests, DeeplyNestedInputIsFlat) {
  std::string html;
  // Nothing is closed here, so 100000 rounds of two start tags must give 200000 tokens. A
  // tokenizer that recursed for every open element could run out of stack.
  for (int i = 0; i < 100000; ++i) html += "<div><b>";
  std::size_t count = 0;
  HTMLTokenizer tokenizer(std::move(html));
  while (tokenizer.next()) ++count;
  EXPECT_EQ(count, 200000u);
}

TEST(HTMLTokenizerTests, CharacterReferences) {
  // Without a semicolon a reference counts if a space, "<" or the end follows, so "&lt 3" decodes
  // and "&lt3" stays. Names are case-sensitive. Zero, surrogates and values past U+10FFFF become
  // U+FFFD, but 4294967296, too big for 32 bits, stays as written. For the length limit, "#", 30
  // zeros and "6" make 32 characters, which leaves "5;" as text; with 29 zeros the "5" still fits.
  std::vector<std::pair<std::string, std::string>> cases{
      {"no references", "no references"},
      {"&amp;", "&"},
      {"&amp ", "& "},
      {"&amp", "&"},
      {"&ampx", "&ampx"},
      {"&AMP;", "&AMP;"},
      {"&lt3", "&lt3"},
      {"&lt 3", "< 3"},
      {"&lt<", "<<"},
      {"&#65;", "A"},
      {"&#x41;", "A"},
      {"&#X41;", "A"},
      {"&#65 x", "A x"},
      {"&#65", "A"},
      {"&#65x", "&#65x"},
      {"&#;", "&#;"},
      {"&#x;", "&#x;"},
      {"&#+65;", "A"},
      {"&#-0;", "\xEF\xBF\xBD"},
      {"&#-65;", "&#-65;"},
      {"&#4294967296;", "&#4294967296;"},
      {"&#150;", "\xE2\x80\x93"},
      {"&#129;", "\xC2\x81"},
      {"&#0;", "\xEF\xBF\xBD"},
      {"&#xD800;", "\xEF\xBF\xBD"},
      {"&#1114112;", "\xEF\xBF\xBD"},
      {"&#x1F600;", "\xF0\x9F\x98\x80"},
      {"&notin;", "&notin;"},
      {"&nbsp;", "\xC2\xA0"},
      {"&copy", "\xC2\xA9"},
      {"&Alpha;&alpha;", "\xCE\x91\xCE\xB1"},
      {"&yuml;&Yuml;", "\xC3\xBF\xC5\xB8"},
      {"&iexcl;&times;", "\xC2\xA1\xC3\x97"},
      {"&euro;&hellip;&rsquo;", "\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x99"},
      {"a && b", "a && b"},
      {"&&amp;", "&&"},
      // 32 characters without a terminator: the reference ends after them.
      {"&#" + std::string(30, '0') + "65;", "\x06" "5;"},
      {"&#" + std::string(29, '0') + "65;", "A"},
      {"&" + std::string(40, 'a') + ";", "&" + std::string(40, 'a') + ";"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(decodeCharacterReferences(in), out) << in;
}

TEST(HTMLTokenizerTests, Displayable) {
  // Form feed and the line and paragraph separators turn into a space, whereas vertical tab,
  // U+0085, NUL and DEL vanish. The case with a NUL passes its length, since the string would
  // otherwise end there.
  std::vector<std::pair<std::string, std::string>> cases{
      {"", ""},
      {"a\vb\fc\xC2\x85" "d", "ab cd"},
      {"\xE2\x80\xA8", " "},
      {"\xE2\x80\xA9x", " x"},
      {"t\tl\nc\r", "t\tl\nc\r"},
      {std::string("a\0b\x7F" "c", 5), "abc"},
      {"\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(displayableText(in), out) << in;
}

}  // namespace
}  // namespace letterwise
