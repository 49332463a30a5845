/*
 * Checks how Authentication-Results headers and their ARC form are parsed into records, looked up,
 * compared, and written to and read from JSON. Nearly every test starts from
 * AuthenticationParser::parse, which takes a header name, its value and its index; the name
 * decides whether a leading "i=" is an ARC instance number or an ordinary result. Malformed parts
 * are dropped during parsing without an error, whereas malformed JSON has to throw JsonError.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {
namespace {

using P = AuthResult::Property;

TEST(AuthenticationResultsTests, ParsesRecords) {
  struct Case {
    std::string name;
    std::string value;
    std::optional<std::string> authservID;
    std::optional<std::int64_t> arcInstance;
    std::vector<AuthResult> results;
  };
  // A first part containing "=" is already a result, so the record then has no server name. An
  // unreadable ARC instance such as "i=x" is still used up and does not become a result. Version
  // numbers are dropped and results lower-cased: "dkim/2=PASS" gives dkim and pass. Properties are
  // split at spaces even inside quotes, so x="a b" keeps only "a", and pieces without "=" are
  // ignored.
  const std::vector<Case> cases{
      {"Authentication-Results",
       "mx.example; spf=pass smtp.mailfrom=a.example; dkim=pass (good) header.d=a.example header.s=s1",
       "mx.example",
       std::nullopt,
       {{"spf", "pass", {{"smtp.mailfrom", "a.example"}}},
        {"dkim", "pass", {{"header.d", "a.example"}, {"header.s", "s1"}}}}},
      {"Authentication-Results", "spf=pass smtp.mailfrom=x", std::nullopt, std::nullopt,
       {{"spf", "pass", {{"smtp.mailfrom", "x"}}}}},
      {"ARC-Authentication-Results", "i=2; mx.example; arc=pass", "mx.example", 2, {{"arc", "pass", {}}}},
      {"ARC-Authentication-Results", "i=x; mx.example; arc=pass", "mx.example", std::nullopt, {{"arc", "pass", {}}}},
      {"arc-authentication-results", "I= -3 ; mx.example", "mx.example", -3, {}},
      // The "i=" rule belongs to the ARC form only.
      {"Authentication-Results", "i=2; arc=pass", std::nullopt, std::nullopt, {{"i", "2", {}}, {"arc", "pass", {}}}},
      {"Authentication-Results", "mx.example; none", "mx.example", std::nullopt, {}},
      {"Authentication-Results", "mx.example; dkim/2=PASS", "mx.example", std::nullopt, {{"dkim", "pass", {}}}},
      {"Authentication-Results", "mx.example 1; dmarc=fail header.from=\"a.example\"", "mx.example", std::nullopt,
       {{"dmarc", "fail", {{"header.from", "a.example"}}}}},
      {"Authentication-Results", "mx.example; spf=pass x=\"a b\" c", "mx.example", std::nullopt,
       {{"spf", "pass", {{"x", "a"}}}}},
      {"Authentication-Results", "mx.example; =pass; none=pass; spf; /=x", "mx.example", std::nullopt, {}},
      {"Authentication-Results", "", std::nullopt, std::nullopt, {}},
      {"Authentication-Results", " ; (comment) ; ", std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    // The index is only carried through, so 7 has no meaning of its own. Name and raw value must
    // come back exactly as given, whatever the parser made of them.
    const auto record = AuthenticationParser::parse(c.name, c.value, 7);
    EXPECT_EQ(record.headerName, c.name);
    EXPECT_EQ(record.headerIndex, 7);
    EXPECT_EQ(record.raw, c.value);
    EXPECT_EQ(record.authservID, c.authservID) << c.value;
    EXPECT_EQ(record.arcInstance, c.arcInstance) << c.value;
    EXPECT_EQ(record.results, c.results) << c.value;
  }
}

TEST(AuthenticationResultsTests, CapsPartsAndPropertyTokens) {
  std::string value = "mx.example";
  // Seventy results, m0 to m69, against a cap of 64: the first 64 are kept, so the last is m63.
  // The server name does not use up a place.
  for (int i = 0; i < 70; ++i) value += "; m" + std::to_string(i) + "=pass";
  auto record = AuthenticationParser::parse("Authentication-Results", value, 0);
  ASSERT_EQ(record.results.size(), 64u);
  EXPECT_EQ(record.results.back().method, "m63");

  // Separators and empty parts beyond the cap change nothing, however many there are.
  const std::string flood = "i=1; mx.example; spf=pass" + std::string(100000, ';') + "dkim=fail";
  record = AuthenticationParser::parse("ARC-Authentication-Results", flood, 0);
  EXPECT_EQ(record.arcInstance, 1);
  EXPECT_EQ(record.authservID, "mx.example");
  ASSERT_EQ(record.results.size(), 2u);
  EXPECT_EQ(record.results[1].method, "dkim");

  std::string part = "mx.example; spf=pass";
  // Numbering starts at 2 because spf=pass is the first token of the part. Of the 40 properties k2
  // to k41 the first 32 are kept, which ends at k33.
  for (int i = 2; i <= 41; ++i) part += " k" + std::to_string(i) + "=v";
  record = AuthenticationParser::parse("Authentication-Results", part, 0);
  ASSERT_EQ(record.results.size(), 1u);
  EXPECT_EQ(record.results[0].properties.size(), 32u);
  EXPECT_EQ(record.results[0].properties.back().key, "k33");
}

TEST(AuthenticationResultsTests, PropertyLookupAndDerivedNames) {
  // The lookup folds the case of the stored key but not of the argument, so callers must ask in
  // lower case. HEADER.D therefore matches "header.d" and, being first, wins over the second
  // entry.
  const AuthResult result{"dkim", "pass", {{"HEADER.D", "a.example"}, {"header.d", "b.example"}}};
  EXPECT_EQ(result.property("header.d"), "a.example");
  EXPECT_EQ(result.property("HEADER.D"), std::nullopt);
  EXPECT_EQ(result.property("header.i"), std::nullopt);

  EXPECT_TRUE(AuthenticationParser::parse("ARC-Authentication-Results", "", 0).isARC());
  EXPECT_FALSE(AuthenticationParser::parse("ARC-Authentication-Results", "", 0).isPlainAuthenticationResults());
  EXPECT_TRUE(AuthenticationParser::parse("AUTHENTICATION-RESULTS", "", 0).isPlainAuthenticationResults());
  // A suffixed name counts as an authentication header in the wider check below, but not as the
  // plain form.
  EXPECT_FALSE(AuthenticationParser::parse("Authentication-Results-Original", "", 0).isPlainAuthenticationResults());
  EXPECT_TRUE(AuthenticationParser::isAuthenticationHeader("Authentication-Results-Original"));
  EXPECT_FALSE(AuthenticationParser::isAuthenticationHeader("Received-SPF"));
}

TEST(AuthenticationResultsTests, EqualityComparesPropertiesAsPairText) {
  // Both property lists read "a=b=c" once key and value are joined, so they compare equal although
  // the split differs. Method and result are still compared on their own.
  const AuthResult a{"spf", "pass", {{"a", "b=c"}}};
  const AuthResult b{"spf", "pass", {{"a=b", "c"}}};
  EXPECT_EQ(a, b);
  EXPECT_NE(a, (AuthResult{"spf", "fail", {{"a", "b=c"}}}));
}

TEST(AuthenticationResultsTests, JsonForms) {
  const auto record = AuthenticationParser::parse(
      "Authentication-Results", "mx.example; dkim=pass header.d=a.example", 3);
  const auto json = toJson(record);
  // The comparison is on text, so it also fixes the order of the keys, and it shows that an unset
  // arcInstance is left out and not written as null.
  EXPECT_EQ(serializeJson(json),
            R"({"headerName":"Authentication-Results","headerIndex":3,"authservID":"mx.example",)"
            R"("results":[{"method":"dkim","result":"pass","properties":[{"key":"header.d","value":"a.example"}]}],)"
            R"("raw":"mx.example; dkim=pass header.d=a.example"})");
  EXPECT_EQ(fromJson<AuthRecord>(json), record);

  const auto arc = AuthenticationParser::parse("ARC-Authentication-Results", "i=1; arc=none", 0);
  EXPECT_EQ(fromJson<AuthRecord>(parseJson(serializeJson(toJson(arc)))), arc);

  // Reading is more lenient than writing: a null authservID counts the same as a missing one. The
  // required fields get no such leeway: a missing raw, a boolean in place of the index, or a
  // property without a value must throw.
  EXPECT_EQ(fromJson<AuthRecord>(parseJson(R"({"headerName":"x","headerIndex":0,"authservID":null,"results":[],"raw":""})")),
            (AuthRecord{"x", 0, std::nullopt, std::nullopt, {}, ""}));
  EXPECT_THROW(fromJson<AuthRecord>(parseJson(R"({"headerName":"x","headerIndex":0,"results":[]})")), JsonError);
  EXPECT_THROW(fromJson<AuthRecord>(parseJson(R"({"headerName":"x","headerIndex":true,"results":[],"raw":""})")), JsonError);
  EXPECT_THROW(fromJson<AuthResult>(parseJson(R"({"method":"spf","result":"pass","properties":[{"key":"a"}]})")), JsonError);
}

}  // namespace
}  // namespace letterwise
