/*
 * Covers the reading of one Received header into its clauses, address and date, then the helpers
 * that ReceivedParser exposes, then the JSON form of a Hop. The first test compares whole headers
 * field by field, while the second feeds the helpers small inputs that isolate one rule each. The
 * JSON test pins the exact text written and checks that reading it back gives an equal Hop.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"
#include "LetterwiseKit/Analysis/Headers/ReceivedHeaders.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {
namespace {

using Text = std::optional<std::string>;

TEST(ReceivedHeadersTests, ReadsClausesAddressAndDate) {
  // An unset field means that the clause must be absent, which differs from an empty string: "from
  // a.example by" has a by clause with no word in it.
  struct Case {
    std::string value;
    Text from, by, with, ip, rawDate;
  };
  const std::vector<Case> cases{
      {"from a.example (a.example [192.0.2.1]) by mx.example with ESMTPS id 123 for <x>; Tue, 2 Jan 2024 10:00:00 +0000",
       "a.example (a.example [192.0.2.1])", "mx.example", "ESMTPS", "192.0.2.1", "Tue, 2 Jan 2024 10:00:00 +0000"},
      {"from a.example (via relay; internal) by mx.example; Tue, 2 Jan 2024 10:00:00 +0000",
       "a.example (via relay; internal)", "mx.example", std::nullopt, std::nullopt, "Tue, 2 Jan 2024 10:00:00 +0000"},
      {"by mx.example (Postfix) with LMTP", std::nullopt, "mx.example", "LMTP", std::nullopt, std::nullopt},
      {"from a.example by mx.example with ESMTP (TLS1.3)", "a.example", "mx.example", "ESMTP", std::nullopt,
       std::nullopt},
      {"FROM a.example BY mx.example", "a.example", "mx.example", std::nullopt, std::nullopt, std::nullopt},
      {"from x (HELO [2001:db8::1])", "x (HELO [2001:db8::1])", std::nullopt, std::nullopt, "2001:db8::1",
       std::nullopt},
      {"from x ([not-an-address])", "x ([not-an-address])", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"from mail.example (HELO mail.example) (192.0.2.5)", "mail.example (HELO mail.example) (192.0.2.5)",
       std::nullopt, std::nullopt, "192.0.2.5", std::nullopt},
      {"from 198.51.100.7 ([192.0.2.9])", "198.51.100.7 ([192.0.2.9])", std::nullopt, std::nullopt, "192.0.2.9",
       std::nullopt},
      {"from x (helo=203.0.113.4,port=25)", "x (helo=203.0.113.4,port=25)", std::nullopt, std::nullopt,
       "203.0.113.4", std::nullopt},
      {"from x ([v.1] [192.0.2.3])", "x ([v.1] [192.0.2.3])", std::nullopt, std::nullopt, "192.0.2.3", std::nullopt},
      {"from a.example by", "a.example", "", std::nullopt, std::nullopt, std::nullopt},
      {"from a.example by mx.example from b.example", "a.example", "mx.example", std::nullopt, std::nullopt,
       std::nullopt},
      {"from a.example from b.example by mx", "b.example", "mx", std::nullopt, std::nullopt, std::nullopt},
      {"local delivery; 2 Jan 2024 10:00:00 +0000", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "2 Jan 2024 10:00:00 +0000"},
      {"from a.example (unclosed by mx.example", "a.example (unclosed by mx.example", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt},
      {"from a.example\r\n\tby\tmx.example  ;  garbage", "a.example", "mx.example", std::nullopt, std::nullopt,
       "garbage"},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = ReceivedParser::parse(c.value);
    EXPECT_EQ(result.from, c.from) << c.value;
    EXPECT_EQ(result.by, c.by) << c.value;
    EXPECT_EQ(result.with, c.with) << c.value;
    EXPECT_EQ(result.ip, c.ip) << c.value;
    EXPECT_EQ(result.rawDate, c.rawDate) << c.value;
    // The date must be what MailDate makes of rawDate, so "garbage" is kept as raw text but yields
    // no date.
    EXPECT_EQ(result.date, c.rawDate ? MailDate::parse(*c.rawDate) : std::nullopt) << c.value;
  }
  // An absolute value, since the table above only compares the date with MailDate's own answer.
  EXPECT_EQ(ReceivedParser::parse("by mx; Tue, 2 Jan 2024 10:00:00 +0000").date, Date::fromUnixSeconds(1704189600));
}

TEST(ReceivedHeadersTests, LocalOperations) {
  EXPECT_EQ(ReceivedParser::lastTopLevelSemicolon("a; b (c; d) e"), 1u);
  // Quotes hide a semicolon but square brackets do not, so the one at index 9 is found and the one
  // at index 4 is passed over.
  EXPECT_EQ(ReceivedParser::lastTopLevelSemicolon("a \"x;y\" [;]"), 9u);
  EXPECT_EQ(ReceivedParser::lastTopLevelSemicolon("(a;b)"), std::nullopt);
  // A stray closing parenthesis must not push the nesting depth below zero, or the semicolon at
  // index 2 would no longer count as top level.
  EXPECT_EQ(ReceivedParser::lastTopLevelSemicolon(") ; )"), 2u);
  EXPECT_EQ(ReceivedParser::firstWord("mx.example (Postfix)"), "mx.example");
  EXPECT_EQ(ReceivedParser::firstWord(""), "");
  EXPECT_EQ(ReceivedParser::ipAddress("x [192.0.2.1"), "192.0.2.1");  // an open bracket ends only the literal search
  EXPECT_EQ(ReceivedParser::ipAddress("x [a [192.0.2.1]"), "192.0.2.1");
  EXPECT_EQ(ReceivedParser::ipAddress("x (10.0.0.1) [192.0.2.1]"), "192.0.2.1");
  // IPv6 addresses come back in lower case with their zero groups compressed.
  EXPECT_EQ(ReceivedParser::ipAddress("host 2001:DB8:0:0::1"), "2001:db8::1");
  EXPECT_EQ(ReceivedParser::ipAddress("1.example"), std::nullopt);
}

TEST(ReceivedHeadersTests, HopJson) {
  Hop hop{2, "a.example", "mx.example", "ESMTPS", "192.0.2.1", IPAddress::Kind::documentation,
          Date::fromReferenceSeconds(100), "Tue, 2 Jan 2024", 1.5};
  const auto json = toJson(hop);
  // The timestamp is written in the same reference seconds that built the date, and ipKind as its
  // display text, not the enumerator's name.
  EXPECT_EQ(serializeJson(json),
            R"({"number":2,"from":"a.example","by":"mx.example","with":"ESMTPS","ip":"192.0.2.1",)"
            R"("ipKind":"documentation range","timestamp":100,"rawTimestamp":"Tue, 2 Jan 2024","delay":1.5E0})");
  EXPECT_EQ(fromJson<Hop>(parseJson(serializeJson(json))), hop);
  Hop bare;
  bare.number = 1;
  EXPECT_EQ(serializeJson(toJson(bare)), R"({"number":1})");
  // A null reads like a missing key. Only number is shown to be required: leaving it out throws.
  EXPECT_EQ(fromJson<Hop>(parseJson(R"({"number":1,"ip":null})")), bare);
  EXPECT_THROW(fromJson<Hop>(parseJson(R"({"from":"a"})")), JsonError);
  // The accepted spelling is "documentation range", as written above, so the bare enumerator name
  // is refused.
  EXPECT_THROW(fromJson<Hop>(parseJson(R"({"number":1,"ipKind":"documentation"})")), JsonError);
}

}  // namespace
}  // namespace letterwise
