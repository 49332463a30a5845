/*
 * Checks the question put to the user before a link is opened: its title, notes, address and
 * buttons, made from a vetted target, the link's visible text and the policy. Text that names a
 * different domain from the one the address leads to adds a warning and moves Cancel to the front.
 * A policy that disables opening replaces the open button with a copy button. The comparison of
 * domains is also tested alone through a table, and finished prompts are taken through JSON and
 * back.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Links/LinkPrompt.hpp"

namespace letterwise {
namespace {

using Choice = LinkPrompt::Choice;

// Unwraps the result of vetting without a check, so callers must pass an address that
// LinkTarget::make accepts.
LinkTarget target(std::string_view address) { return *LinkTarget::make(address); }

const std::string notVisited = "Letterwise has not visited or checked this address.";
// Takes the place of notVisited as the last note when the policy disables opening.
const std::string organization =
    "Your organization does not allow opening links from messages. You can copy the address.";

TEST(LinkPromptTests, TextNamingAnotherSiteWarnsAndPutsCancelFirst) {
  const auto prompt = LinkPrompt::make(target("https://evil.example/x"), "www.mybank.example", LinkPolicy{});
  LinkPrompt expected;
  expected.title = "Open this link in your browser?";
  expected.notes = {
      "The link’s text says “mybank.example”, but it goes to evil.example. It is not the site its text names.",
      notVisited};
  expected.address = "https://evil.example/x";
  expected.namedDomain = "mybank.example";
  expected.buttons = {{Choice::cancel, "Cancel"}, {Choice::open, "Open in Browser"}};
  EXPECT_EQ(prompt, expected);

  // Text that is itself an address counts by its host alone, so "/login" does not appear in the
  // named domain.
  const auto full = LinkPrompt::make(target("https://evil.example/"), "https://other.example/login", LinkPolicy{});
  EXPECT_EQ(full.namedDomain, "other.example");
  EXPECT_EQ(full.buttons.front().choice, Choice::cancel);
}

TEST(LinkPromptTests, PlainLinksAndMailLinksAskPlainly) {
  const auto web = LinkPrompt::make(target("https://example.com/"), "our site", LinkPolicy{});
  EXPECT_EQ(web.title, "Open this link in your browser?");
  EXPECT_EQ(web.notes, std::vector<std::string>{notVisited});
  EXPECT_EQ(web.namedDomain, std::nullopt);
  EXPECT_EQ(web.buttons,
            (std::vector<LinkPrompt::Button>{{Choice::open, "Open in Browser"}, {Choice::cancel, "Cancel"}}));

  // The text names a web site, but a mail address has no host to compare it with, so no warning is
  // given.
  const auto mail = LinkPrompt::make(target("mailto:ann@example.org"), "www.other.example", LinkPolicy{});
  EXPECT_EQ(mail.title, "Write to this address?");
  EXPECT_EQ(mail.namedDomain, std::nullopt);
  EXPECT_EQ(mail.notes, std::vector<std::string>{notVisited});
  EXPECT_EQ(mail.buttons,
            (std::vector<LinkPrompt::Button>{{Choice::open, "Open in Mail App"}, {Choice::cancel, "Cancel"}}));
}

TEST(LinkPromptTests, DisabledOpeningOffersOnlyCopying) {
  const LinkPolicy disabled{true};
  // The same pair is expected for a plain, a warned and a mail link: with no open button to guard
  // against, a warning does not move Cancel to the front.
  const std::vector<LinkPrompt::Button> copyOrCancel{{Choice::copy, "Copy Link Address"}, {Choice::cancel, "Cancel"}};
  const auto plain = LinkPrompt::make(target("https://example.com/"), "our site", disabled);
  EXPECT_EQ(plain.title, "Links cannot be opened from Letterwise");
  EXPECT_EQ(plain.notes, std::vector<std::string>{organization});
  EXPECT_EQ(plain.buttons, copyOrCancel);

  const auto warned = LinkPrompt::make(target("https://evil.example/"), "www.mybank.example", disabled);
  // Stops here if a note is absent, because the next lines index both.
  ASSERT_EQ(warned.notes.size(), 2u);
  EXPECT_TRUE(warned.notes[0].starts_with("The link’s text says “mybank.example”"));
  EXPECT_EQ(warned.notes[1], organization);
  EXPECT_EQ(warned.buttons, copyOrCancel);
  EXPECT_EQ(LinkPrompt::make(target("mailto:a@b.org"), "", disabled).buttons, copyOrCancel);
}

TEST(LinkPromptTests, TheDifferentDomainTable) {
  struct Case {
    std::string text;
    std::string href;
    std::optional<std::string> different;
  };
  const Case cases[] = {
      {"example.com", "https://example.com/", std::nullopt},
      {"www.example.com", "https://example.com/", std::nullopt},
      {"example.com", "https://www.example.com/", std::nullopt},
      {"WWW.Example.COM", "https://example.com/", std::nullopt},
      {"shop.example", "https://checkout.shop.example/cart", std::nullopt},   // a subdomain of the site named
      {"bank.example", "https://evilbank.example/", "bank.example"},          // ends alike, but no dot before
      {"login.bank.example", "https://bank.example/", "login.bank.example"},  // the parent of the site named
      {"https://other.org/path", "https://example.com/", "other.org"},
      {"Visit example.org today", "https://x.org/", std::nullopt},  // a bare domain in a sentence names nothing
      {"Visit www.example.org today", "https://x.org/", "example.org"},
      {"localhost", "https://x.org/", std::nullopt},
      {"example.c", "https://x.org/", std::nullopt},
      {"example.c0m", "https://x.org/", std::nullopt},
      {"a..example", "https://x.org/", std::nullopt},
      {"www.example.org.", "https://x.org/", "example.org"},
      {"www.example.org…", "https://x.org/", "example.org"},
      {"https://user@example.org:8080/p?q=1#f", "https://example.org/", std::nullopt},
      {"(www.mybank.example);", "https://evil.example/", "mybank.example"},
      {"“www.mybank.example”", "https://evil.example/", "mybank.example"},
      {"bücher.de", "http://bücher.de/", std::nullopt},  // own script and xn-- form are one site
      {"www.bücher.de", "https://evil.example/", "bücher.de"},
      {"пример.рф", "https://evil.example/", "пример.рф"},
      {"", "https://x.org/", std::nullopt},
      {"www.a.org www.x.org", "https://x.org/", "a.org"},
      {"www.x.org www.a.org", "https://x.org/", "a.org"},
      {"www.other.org", "mailto:ann@x.org", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LinkPrompt::differentDomain(c.text, target(c.href)), c.different) << c.text << " → " << c.href;
}

TEST(LinkPromptTests, NamedDomainsInOrderWithRepeats) {
  EXPECT_EQ(LinkPrompt::namedDomains("See https://A.org/x and www.b.org, then www.b.org"),
            (std::vector<std::string>{"a.org", "www.b.org", "www.b.org"}));
  // A bare domain counts once the surrounding whitespace is gone, because it is then the whole
  // text.
  EXPECT_EQ(LinkPrompt::namedDomains("  example.com\n"), std::vector<std::string>{"example.com"});
  // A host without a dot names no domain, even when written with a scheme.
  EXPECT_EQ(LinkPrompt::namedDomains("https://nothing"), std::vector<std::string>{});
  EXPECT_EQ(LinkPrompt::namedDomains(" \n "), std::vector<std::string>{});
}

TEST(LinkPromptTests, TheAddressIsShownWholeUpToItsLimit) {
  // 5,020 bytes: over the 4,000 allowed for display, but within the 8,192 a target may have, so
  // vetting still accepts it.
  const std::string longAddress = "https://example.com/" + std::string(5000, 'a');
  const auto prompt = LinkPrompt::make(target(longAddress), "x", LinkPolicy{});
  EXPECT_NE(prompt.address, longAddress);
  EXPECT_EQ(prompt.address, VisibleText::make(longAddress, VisibleText::Strictness::identifier, 4000));
  // 35 bytes and 3,900 letters make 3,935, under the display limit, so the address must come back
  // unchanged, its percent escapes not decoded.
  const std::string query = "https://example.com/?q=%E2%80%AE&x=" + std::string(3900, 'b');
  EXPECT_EQ(LinkPrompt::make(target(query), "x", LinkPolicy{}).address, query);

  EXPECT_EQ(fromJson<LinkPrompt>(toJson(prompt)), prompt);
  // This prompt adds a named domain and curly quotes, and it passes through serialized text, not
  // just through a JSON value.
  const auto warned = LinkPrompt::make(target("https://evil.example/"), "www.mybank.example", LinkPolicy{});
  EXPECT_EQ(fromJson<LinkPrompt>(parseJson(serializeJson(toJson(warned)))), warned);
}

}  // namespace
}  // namespace letterwise
