#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"

namespace letterwise {
namespace {

using LinkExtractor::Raw;
using Source = LinkReport::Source;
using Strings = std::vector<std::string>;

Raw link(std::string url, std::string text) { return {std::move(url), std::move(text), Source::htmlLink}; }
Raw bare(std::string url, Source source) { return {std::move(url), std::nullopt, source}; }

std::vector<Raw> fromHTML(const std::string& html, std::optional<std::int64_t> maxChars = std::nullopt) {
  return LinkExtractor::extract(html, std::nullopt, maxChars);
}

TEST(LinkExtractorTests, AddressesInText) {
  const std::vector<std::pair<std::string, Strings>> cases{
      {"see https://example.com/a_(b).", {"https://example.com/a_(b)"}},
      {"(https://example.com/x)", {"https://example.com/x"}},
      {"Visit www.example.com!", {"www.example.com"}},
      {"HTTP://EXAMPLE.COM", {"HTTP://EXAMPLE.COM"}},
      {"at https://example.com/x's end", {"https://example.com/x"}},
      {"\u201Chttps://example.com/x\u201D", {"https://example.com/x"}},
      {"\u00BBhttps://example.com/x\u00BB", {"https://example.com/x"}},
      {"xhttp://example.com", {}},
      {"awww.example.com", {}},
      {"ftp://example.com mailto:a@example.com", {}},
      {"www.)", {"www"}},
      {"https://example.com/a))", {"https://example.com/a"}},
      {"https://example.com/(a)).", {"https://example.com/(a)"}},
      // A full stop carrying a combining mark is not punctuation on its own.
      {"https://example.com/x.\u0301", {"https://example.com/x.\u0301"}},
      {"https://a.example/<b", {"https://a.example/"}},
      {"https://a.example/{b} https://c.example/|d https://e.example/^f", {"https://a.example/", "https://c.example/", "https://e.example/"}},
      {"https://a.example/[b] https://c.example/`d https://e.example/\\f", {"https://a.example/", "https://c.example/", "https://e.example/"}},
      {"https://a.example/\u00A0next", {"https://a.example/"}},
      {"http://a.example www.b.example http://a.example", {"http://a.example", "www.b.example", "http://a.example"}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(LinkExtractor::urlsInText(text), expected) << text;
}

// ASCII text is scanned without the regular expression; beside a character outside ASCII
// the same text goes through it, and both ways must find the same addresses.
TEST(LinkExtractorTests, AsciiTextFindsWhatThePatternFinds) {
  Strings texts{"HtTpS://a.example/x",
                "hTTp://a",
                "WwW.a",
                "http:/a",
                "https:/a",
                "https:// a",
                "http://",
                "www.",
                "wwww.a",
                "www.www.a",
                "https://https://a",
                "http://www.a",
                "a.www.b",
                "x-www.a",
                "_www.a",
                "9http://a",
                "(http://a.example/(b))).",
                "'www.a.example/'s",
                "http://a\r\nwww.b"};
  for (int c = 0; c < 0x80; ++c) {
    const std::string one(1, static_cast<char>(c));
    texts.push_back(one + "www.a" + one + "b" + one);
    texts.push_back("http://a" + one + "https://b" + one + "." + one);
  }
  for (const std::string& text : texts)
    EXPECT_EQ(LinkExtractor::urlsInText(text), LinkExtractor::urlsInText(text + "\n\u00E9")) << text;
  // A large body is scanned in pieces cut between characters of every kind.
  std::string body;
  for (std::size_t i = 0; body.size() < 1024 * 1024; ++i) body += texts[i % texts.size()];
  const auto found = LinkExtractor::extract(std::nullopt, body, std::nullopt);
  EXPECT_GT(found.size(), 10'000u);
  EXPECT_EQ(found, LinkExtractor::extract(std::nullopt, body + "\n\u00E9", std::nullopt));
}

TEST(LinkExtractorTests, Anchors) {
  const std::vector<std::pair<std::string, std::vector<Raw>>> cases{
      {"<a href=\" https://example.com/x \">Click here</a>", {link("https://example.com/x", "Click here")}},
      {"<a href=u>A<br>B</a>", {link("u", "A B")}},
      {"<a href=u><p>A</p><div>B</div></a>", {link("u", "A B")}},
      {"<a href=u>A<br><br>B</a>", {link("u", "A  B")}},
      {"<a href=u><img src=\"logo.png\" alt=\"Logo\"></a>", {link("u", "Logo")}},
      {"<a href=u></a>", {link("u", "")}},
      {"<a href=one>first<a href=two>second</a>", {link("one", "first"), link("two", "second")}},
      {"<a href=u>left open", {link("u", "left open")}},
      {"<area href=\"https://map.example/\"><map>", {link("https://map.example/", "")}},
      {"<a href=\"  \">see https://x.example/</a>", {bare("https://x.example/", Source::htmlText)}},
      {"<a name=top>https://x.example/</a>", {bare("https://x.example/", Source::htmlText)}},
      {"Go to https://x.example/ or <a href=\"https://x.example/\">https://x.example/</a>",
       {bare("https://x.example/", Source::htmlText), link("https://x.example/", "https://x.example/")}},
      {"<a href=\"https://a.example/?x=1&amp;y=2\">A &amp; B</a>", {link("https://a.example/?x=1&y=2", "A & B")}},
      {"<br><a href=u>A</a><br>B", {link("u", "A")}},
      {"<script>var u = 'https://hidden.example/';</script>", {}},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(fromHTML(html), expected) << html;
}

// An anchor's text is what the reduced body shows of it.
TEST(LinkExtractorTests, HiddenContentIsNoPartOfAnAnchorsText) {
  const std::vector<std::pair<std::string, std::vector<Raw>>> cases{
      {"<a href=u><span style=\"display:none\">https://evilh.example/</span>https://bank.example.com/</a>",
       {link("u", "https://bank.example.com/")}},
      {"<a href=u><span hidden>x y z</span>https://bank.com/</a>", {link("u", "https://bank.com/")}},
      {"<a href=u><div style=\"Visibility: Hidden\"><div>a</div>b<br><img alt=c></div>shown</a>", {link("u", "shown")}},
      {"<a href=u><font style='mso-hide:all'><font>x</font></font>y</a>", {link("u", "y")}},
      {"<a href=u><select><option>bank.com</option></select>z</a>", {link("u", "z")}},
      {"<a href=u hidden>https://bank.com/</a>", {link("u", ""), bare("https://bank.com/", Source::htmlText)}},
      // What is hidden neither ends an anchor the reader sees nor adds to its text.
      {"<a href=u>paypal.com<span hidden></a><a href=v>w</a></span> more</a>",
       {link("v", ""), link("u", "paypal.com more")}},
      // A hidden picture is still a picture, and the reduced body shows its text.
      {"<a href=u><img hidden alt=Logo></a>", {link("u", "Logo")}},
      // What is hidden outside an anchor is still an address the message holds.
      {"<p hidden>https://x.example/</p><a href=u>A</a>",
       {bare("https://x.example/", Source::htmlText), link("u", "A")}},
  };
  for (const auto& [html, expected] : cases) EXPECT_EQ(fromHTML(html), expected) << html;
}

TEST(LinkExtractorTests, BothBodiesInOrder) {
  const auto found = LinkExtractor::extract("<a href=\"https://a.example/\">A</a> www.b.example",
                                            "www.b.example and https://a.example/", std::nullopt);
  const std::vector<Raw> expected{link("https://a.example/", "A"), bare("www.b.example", Source::htmlText),
                                  bare("www.b.example", Source::plainText), bare("https://a.example/", Source::plainText)};
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(LinkExtractor::extract(std::string(), std::string(), std::nullopt).empty());
  EXPECT_TRUE(LinkExtractor::extract(std::nullopt, std::nullopt, 0).empty());
}

TEST(LinkExtractorTests, ScanLimitCountsBytesOfHTMLAndCharactersOfText) {
  EXPECT_TRUE(fromHTML("0123456789 https://late.example/", 10).empty());
  EXPECT_EQ(fromHTML("0123456789 https://late.example/").size(), 1u);
  EXPECT_TRUE(LinkExtractor::extract(std::nullopt, "0123456789 https://late.example/", 10).empty());
  // Four Cyrillic letters take eight bytes: the HTML body loses the end of the address.
  const std::string body = "\u0436\u0436\u0436\u0436 www.a.example";
  EXPECT_EQ(LinkExtractor::extract(body, std::nullopt, 18), (std::vector<Raw>{bare("www.a.exa", Source::htmlText)}));
  EXPECT_EQ(LinkExtractor::extract(std::nullopt, body, 18), (std::vector<Raw>{bare("www.a.example", Source::plainText)}));
  // A cut inside a tag or a multi-byte character is harmless.
  EXPECT_TRUE(fromHTML("<a href=\"https://x.example/\">\u0436", 30).size() == 1);
  EXPECT_TRUE(fromHTML("\u0436 https://x.example/", 1).empty());
}

TEST(LinkExtractorTests, AnchorTextStopsGrowingAtTwoThousandCharacters) {
  const std::string full(1999, 'a');
  EXPECT_EQ(fromHTML("<a href=u>" + full + "<b>bc<b>d</a>"), (std::vector<Raw>{link("u", full + "bc")}));
  // Characters, not code points: a combining mark in its own token joins the letter before it.
  EXPECT_EQ(fromHTML("<a href=u>" + full + "<b>\u0301<b>x<b>y</a>"), (std::vector<Raw>{link("u", full + "\u0301x")}));
  // Alternative texts of images are always taken.
  EXPECT_EQ(fromHTML("<a href=u>" + std::string(2000, 'a') + "<b>z<img alt=Z></a>"),
            (std::vector<Raw>{link("u", std::string(2000, 'a') + " Z")}));
}

TEST(LinkExtractorTests, Identity) {
  EXPECT_EQ(LinkExtractor::identity(link("u", "t")), std::string("u\0t", 3));
  EXPECT_EQ(LinkExtractor::identity(bare("u", Source::plainText)), std::string("u\0", 2));
}

// A guard against a scan that does not end, not a measure of speed (bench/links.cpp is).
TEST(LinkExtractorTests, HostileBodiesFinish) {
  const auto started = std::chrono::steady_clock::now();
  const std::string parentheses(2 * 1024 * 1024, '(');
  EXPECT_TRUE(LinkExtractor::extract(parentheses, parentheses, std::nullopt).empty());
  const std::string address = "https://example.com/" + std::string(2 * 1024 * 1024, 'a') + std::string(1024, ')');
  const auto found = LinkExtractor::extract(std::nullopt, address, std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url.size(), address.size() - 1024);
  const std::string closing = "https://example.com/" + std::string(2 * 1024 * 1024, ')');
  EXPECT_EQ(LinkExtractor::urlsInText(closing), Strings{"https://example.com/"});
  // One character spread over many tokens of an anchor; a rescan per token would not end.
  std::string tokens;
  while (tokens.size() < 256 * 1024) tokens += "<b>\u0301";
  EXPECT_EQ(fromHTML("<a href=u>a" + tokens).size(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(180));
}

}  // namespace
}  // namespace letterwise
