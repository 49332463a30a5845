/*
 * Checks how domain names are recognised in running text. mentionFromToken judges one token and
 * gives its host in normal form, while mentions cuts a whole text into tokens and collects the
 * hits up to a limit. The first tests go through hostOf to pin the rules for a token, and the last
 * one covers the splitting, the limit and repeated names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/DomainMentions.hpp"

namespace letterwise {
namespace {

using Domains::Mention;
using MaybeHost = std::optional<std::string>;

// Also checks on each hit that the mention keeps the token as written, since only the host is
// normalised.
MaybeHost hostOf(const std::string& token) {
  auto mention = Domains::mentionFromToken(token);
  if (!mention) return std::nullopt;
  EXPECT_EQ(mention->text, token);
  return mention->host;
}

TEST(DomainMentionsTests, MentionFromToken) {
  const std::vector<std::pair<std::string, MaybeHost>> cases{
      {"example.com", "example.com"},
      {"Example.COM.", "example.com"},
      {"readme.md", std::nullopt},
      {"www.readme.md", "www.readme.md"},
      {"https://readme.md", "readme.md"},
      {"HXXPS://evil.example.com/login", "evil.example.com"},
      {"mailto:someone@readme.md", "readme.md"},
      {"(example.com)", std::nullopt},
      {"Example.com:8080/path", "example.com"},
      {"example.com:", "example.com"},
      {"alice@example.org", "example.org"},
      {"bob@notes.md", "notes.md"},
      {"example.com:abc", std::nullopt},
      {"1.2.com", std::nullopt},
      {"1.2.3.com", "1.2.3.com"},
      {"data.2.zip", std::nullopt},
      {"example.c0m", std::nullopt},
      {"example.\u0440\u0444", "example.\u0440\u0444"},
      {"\uFF45\uFF58\uFF41\uFF4D\uFF50\uFF4C\uFF45.com", "example.com"},
      {"example\u3002com", std::nullopt},  // the dot test comes before normalisation
      {"-example.com-", "example.com"},
      {"bad-.com", std::nullopt},
      {"a.-bad.com", std::nullopt},
      {"a..com", std::nullopt},
      {"example", std::nullopt},
      {"example.local", std::nullopt},
      {"version.1.2", std::nullopt},
      {"...", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [token, expected] : cases) EXPECT_EQ(hostOf(token), expected) << token;
}

TEST(DomainMentionsTests, LabelLengthLimit) {
  // DNS allows 63 characters in a label, so 63 and 64 test both sides of the limit.
  EXPECT_EQ(hostOf(std::string(63, 'a') + ".com"), std::string(63, 'a') + ".com");
  EXPECT_EQ(hostOf(std::string(64, 'a') + ".com"), std::nullopt);
  // Characters, not bytes: 63 two-byte letters still make a label.
  std::string cyrillic;
  // These 63 letters take 126 bytes in UTF-8, so a limit counted in bytes would refuse the label.
  for (int i = 0; i < 63; ++i) cyrillic += "\u0430";
  EXPECT_EQ(hostOf(cyrillic + ".com"), cyrillic + ".com");
}

TEST(DomainMentionsTests, MentionsInText) {
  const std::string text = "Billing example.com, <example.org>";
  const std::vector<Mention> both{{"example.com", "example.com"}, {"example.org", "example.org"}};
  EXPECT_EQ(Domains::mentions(text, 20), both);
  // The limit keeps the first hits in text order. Zero and negative limits both give an empty
  // list.
  EXPECT_EQ(Domains::mentions(text, 1), std::vector<Mention>{both.front()});
  EXPECT_TRUE(Domains::mentions(text, 0).empty());
  EXPECT_TRUE(Domains::mentions(text, -1).empty());

  // As a token of its own "(example.com)" is refused above; here the splitting removes the
  // parentheses first.
  EXPECT_EQ(Domains::mentions("(example.com)", 20), (std::vector<Mention>{{"example.com", "example.com"}}));
  // Curly quotes, a no-break space, a line break and a semicolon all separate tokens. A domain
  // named twice is reported twice.
  EXPECT_EQ(Domains::mentions("\u201Cpaypal.com\u201D\u00A0and\npaypal.com;x.de", 20),
            (std::vector<Mention>{{"paypal.com", "paypal.com"}, {"paypal.com", "paypal.com"}, {"x.de", "x.de"}}));
  EXPECT_TRUE(Domains::mentions("", 20).empty());
  EXPECT_TRUE(Domains::mentions("no domains here, only words.", 20).empty());
}

}  // namespace
}  // namespace letterwise
