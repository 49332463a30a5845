/*
 * Checks the readings of IP addresses: parseHost accepts the loose spellings a URL host may use,
 * canonical accepts strict literals only, and classify sorts a strict literal into a Kind. Text
 * that cannot be read gives an empty optional in all three. The last test fixes the words a Kind
 * takes in JSON, which are not the enumerator names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {
namespace {

using IPAddress::Kind;
using MaybeText = std::optional<std::string>;

TEST(IPAddressTests, ParseHostShorthands) {
  const std::vector<std::pair<std::string, MaybeText>> cases{
      {"127.1", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"017700000001", "127.0.0.1"},
      {"0x7f000001", "127.0.0.1"},
      {"0X7F.0.0.1", "127.0.0.1"},
      {"1.2.3.4", "1.2.3.4"},
      {"1.2.3.4.", "1.2.3.4"},
      {"1.2.3.4..", std::nullopt},
      {"1.2.65535", "1.2.255.255"},
      {"1.2.65536", std::nullopt},
      {"1.16777215", "1.255.255.255"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", std::nullopt},
      {"1.2.3.256", std::nullopt},
      {"256.1.1.1", std::nullopt},
      {"08.1.1.1", std::nullopt},
      {"0x", "0.0.0.0"},
      {"192.168.001.001", "192.168.1.1"},
      {"+1.2.3.4", "1.2.3.4"},
      {"-0.1.2.3", "0.1.2.3"},
      {"-1.1.2.3", std::nullopt},
      {"1..2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1.2.3.x", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"[::1]", "::1"},
      {"[IPv6:2001:DB8::1]", "2001:db8::1"},
      {"[1.2.3.4]", "1.2.3.4"},
      {"[127.1]", std::nullopt},
      {"::1", std::nullopt},
      {"example.com", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(IPAddress::parseHost(host), expected) << host;
}

TEST(IPAddressTests, CanonicalIsStrict) {
  // Spaces, brackets, an IPv6 prefix and a zone are stripped, but shorthands and leading zeros are
  // refused. The longest run of zero groups is shortened, so 1:0:0:1:0:0:0:1 keeps its first two
  // zeros, and a single zero group is never shortened. The row with an embedded NUL passes an
  // explicit length, because the plain constructor would stop there and leave a valid 1.2.3.4.
  const std::vector<std::pair<std::string, MaybeText>> cases{
      {"192.168.1.1", "192.168.1.1"},
      {"192.168.001.001", std::nullopt},
      {"127.1", std::nullopt},
      {"1.2.3.4.", std::nullopt},
      {" [10.0.0.1] ", "10.0.0.1"},
      {"fe80::1%en0", "fe80::1"},
      {"::ffff:192.0.2.1", "::ffff:192.0.2.1"},
      {"2001:0DB8:0000:0000:0000:0000:0000:0001", "2001:db8::1"},
      {"IPv6:2001:db8::1", "2001:db8::1"},
      {"1:0:0:1:0:0:0:1", "1:0:0:1::1"},
      {"1:0:1:1:1:1:1:1", "1:0:1:1:1:1:1:1"},
      {"::", "::"},
      {"1.2.3.4:80", std::nullopt},
      {std::string("1.2.3.4\0.5", 9), std::nullopt},
      {"example.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    auto literal = IPAddress::canonical(text);
    EXPECT_EQ(literal ? std::optional(literal->text) : std::nullopt, expected) << text;
    if (literal) {
      // Unequal flags mean that exactly one of the two byte arrays is filled, whichever family was
      // read.
      EXPECT_NE(literal->v4.has_value(), literal->v6.has_value()) << text;
    }
  }
}

TEST(IPAddressTests, CanonicalCarriesBytes) {
  auto v4 = IPAddress::canonical("192.0.2.7");
  // An assertion, not an expectation: the lines below dereference the optional.
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->v4, (std::array<std::uint8_t, 4>{192, 0, 2, 7}));
  EXPECT_FALSE(v4->v6);

  auto v6 = IPAddress::canonical("fe80::1%en0");
  ASSERT_TRUE(v6);
  EXPECT_FALSE(v6->v4);
  EXPECT_EQ(v6->v6, (std::array<std::uint8_t, 16>{0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(IPAddressTests, Classify) {
  const std::vector<std::pair<std::string, std::optional<Kind>>> cases{
      {"8.8.8.8", Kind::publicAddress},
      {"0.1.2.3", Kind::unspecified},
      {"10.1.2.3", Kind::privateNetwork},
      {"100.63.255.255", Kind::publicAddress},
      {"100.64.0.1", Kind::sharedCGNAT},
      {"100.127.255.255", Kind::sharedCGNAT},
      {"100.128.0.1", Kind::publicAddress},
      {"127.0.0.1", Kind::loopback},
      {"169.254.1.1", Kind::linkLocal},
      {"172.16.0.1", Kind::privateNetwork},
      {"172.31.255.255", Kind::privateNetwork},
      {"172.32.0.1", Kind::publicAddress},
      {"192.0.0.8", Kind::reserved},
      {"192.0.2.1", Kind::documentation},
      {"192.0.3.1", Kind::publicAddress},
      {"192.168.0.1", Kind::privateNetwork},
      {"198.18.0.1", Kind::benchmarking},
      {"198.19.255.255", Kind::benchmarking},
      {"198.20.0.1", Kind::publicAddress},
      {"198.51.100.1", Kind::documentation},
      {"203.0.113.1", Kind::documentation},
      {"224.0.0.1", Kind::multicast},
      {"239.255.255.255", Kind::multicast},
      {"240.0.0.1", Kind::reserved},
      {"255.255.255.255", Kind::reserved},
      {"::", Kind::unspecified},
      {"::1", Kind::loopback},
      {"fc00::1", Kind::privateNetwork},
      {"fd12::1", Kind::privateNetwork},
      {"2001:db8::1", Kind::documentation},
      {"2001:db9::1", Kind::publicAddress},
      {"ff02::1", Kind::multicast},
      {"fe80::1", Kind::linkLocal},
      {"febf::1", Kind::linkLocal},
      {"fec0::1", Kind::reserved},
      {"::ffff:10.0.0.1", Kind::privateNetwork},
      {"::ffff:8.8.8.8", Kind::publicAddress},
      {"3fff::1", Kind::publicAddress},
      {"4000::1", Kind::reserved},
      {"::2", Kind::reserved},
      {"example.com", std::nullopt},
      {"127.1", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IPAddress::classify(text), expected) << text;
}

TEST(IPAddressTests, KindJsonUsesDisplayWords) {
  EXPECT_EQ(serializeJson(toJson(Kind::sharedCGNAT)), "\"carrier-grade NAT (shared)\"");
  EXPECT_EQ(fromJson<Kind>(boost::json::value("public")), Kind::publicAddress);
  EXPECT_THROW(fromJson<Kind>(boost::json::value("publicAddress")), JsonError);
  EXPECT_THROW(fromJson<Kind>(boost::json::value(3)), JsonError);
  // Two kinds sharing the same words would fail here, since one of them would come back as the
  // other.
  for (Kind kind : allCases<Kind>()) EXPECT_EQ(fromJson<Kind>(toJson(kind)), kind);
}

}  // namespace
}  // namespace letterwise
