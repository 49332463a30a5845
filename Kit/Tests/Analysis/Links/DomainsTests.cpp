/*
 * Pins down how Domains reads host names: cleaning up a raw host, cutting it to its registrable
 * part, taking the domain out of a mail address, converting between Unicode and punycode, and
 * recognising top-level labels. Most tests walk a table of inputs and expected results and print
 * the input when a row fails. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/DomainTables.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"

namespace letterwise {
namespace {

using MaybeText = std::optional<std::string>;

TEST(DomainsTests, Registrable) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"X.EXAMPLE.CO.UK.", "example.co.uk"},
      {"a.b.example.com", "example.com"},
      {"example.com", "example.com"},
      {"co.uk", "co.uk"},
      {"x..example.com", "example.com"},
      {"shop.example.com.au", "example.com.au"},
      {"alice.github.io", "alice.github.io"},
      {"a.b.alice.github.io", "alice.github.io"},
      {"www.example.ae.org", "example.ae.org"},
      {"10.0.0.1", "10.0.0.1"},
      {"0X7F.1", "0x7f.1"},
      {"[::1]", "[::1]"},
      {"[IPv6:2001:DB8::1]", "[ipv6:2001:db8::1]"},
      {"localhost", "localhost"},
      {"", ""},
      {"...", ""},
      {"WWW.BÜCHER.DE", "bücher.de"},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(Domains::registrable(host), expected) << host;
  EXPECT_TRUE(Domains::sameOrganisation("a.example.com", "B.EXAMPLE.COM"));
  // Both end in co.uk, so a comparison of the last two labels alone would wrongly join them.
  EXPECT_FALSE(Domains::sameOrganisation("example.co.uk", "other.co.uk"));
}

TEST(DomainsTests, Tables) {
  // The exact sizes expose an entry lost or added by accident, so they have to change together
  // with the tables.
  EXPECT_EQ(Domains::multiLabelSuffixCount(), 199u);
  EXPECT_EQ(Domains::genericTLDCount(), 114u);
  EXPECT_EQ(Domains::fileLikeTLDCount(), 17u);
  EXPECT_TRUE(Domains::isMultiLabelSuffix("co.uk"));
  EXPECT_TRUE(Domains::isMultiLabelSuffix("ru.com") == false);
  EXPECT_TRUE(Domains::isGenericTLD("zip"));
  EXPECT_TRUE(Domains::isFileLikeTLD("zip"));
  EXPECT_FALSE(Domains::isGenericTLD("doc"));
}

TEST(DomainsTests, DomainOfAddress) {
  // The domain starts after the last @, which lets a quoted local part contain one. A domain
  // without a dot gives no result.
  const std::vector<std::pair<std::string, MaybeText>> cases{
      {"Alice <alice@Example.ORG.>", "example.org"},
      {"\"a@b\"@mail.example.com", "mail.example.com"},
      {"bob@[192.0.2.1]", "192.0.2.1"},
      {"bob@localhost", std::nullopt},
      {"bob@", std::nullopt},
      {"no address here", std::nullopt},
      {"x@EXAMPLE%2ECOM", std::nullopt},  // the dot test comes before decoding
      {"x@EXAMPLE%2E.COM", "example..com"},
  };
  for (const auto& [address, expected] : cases) EXPECT_EQ(Domains::domainOfAddress(address), expected) << address;
}

TEST(DomainsTests, NormaliseHost) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"EXAMPLE%2ECOM", "example.com"},
      {"example%2", "example%2"},            // a malformed escape leaves the text alone
      {"example%FF.com", "example%ff.com"},  // so do bytes that are no UTF-8
      {"example\u3002com", "example.com"},
      {"example\uFF0Ecom", "example.com"},
      {"example\uFF61com", "example.com"},
      {"\uFF25\uFF38\uFF21\uFF2D\uFF30\uFF2C\uFF25.com", "example.com"},
      {"Example.COM...", "example.com"},
      {"ISTANBUL.example", "istanbul.example"},
      {"B\u00DCCHER.example", "b\u00FCcher.example"},
      {" spaced .com", " spaced .com"},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(Domains::normaliseHost(host), expected) << host;
}

TEST(DomainsTests, InternationalisedForms) {
  // Labels are converted one by one, and empty labels and a final dot survive the conversion.
  EXPECT_EQ(Domains::asciiForm("b\u00FCcher.example"), "xn--bcher-kva.example");
  EXPECT_EQ(Domains::unicodeForm("XN--bcher-kva.example"), "b\u00FCcher.example");
  EXPECT_EQ(Domains::unicodeForm("xn--bcher-kva.xn--p1ai"), "b\u00FCcher.\u0440\u0444");
  EXPECT_EQ(Domains::asciiForm("b\u00FCcher.\u0440\u0444"), "xn--bcher-kva.xn--p1ai");
  // An exclamation mark is no punycode digit, so the label stays as written.
  EXPECT_EQ(Domains::unicodeForm("xn--bcher-kv!.example"), "xn--bcher-kv!.example");
  EXPECT_EQ(Domains::unicodeForm("xn--.example"), ".example");  // decodes to the empty string
  EXPECT_EQ(Domains::asciiForm("a..b."), "a..b.");
  EXPECT_EQ(Domains::asciiForm(""), "");
}

TEST(DomainsTests, RecognisedTopLevelLabels) {
  // Being made of letters is not enough, as local shows; a punycode label and its Cyrillic
  // spelling get the same answer.
  const std::vector<std::pair<std::string, bool>> cases{
      {"xn--p1ai", true}, {"XN--P1AI", true},  {"de", true},    {"DE", true},     {"museum", true},
      {"com", true},      {"\u0440\u0444", true}, {"xn--", false}, {"local", false}, {"", false},
      {"c0m", false},     {"a-b", false},      {"123", false},  {"\u0440\u04441", false},
  };
  for (const auto& [label, expected] : cases) EXPECT_EQ(Domains::isRecognisedTLD(label), expected) << label;
}

}  // namespace
}  // namespace letterwise
