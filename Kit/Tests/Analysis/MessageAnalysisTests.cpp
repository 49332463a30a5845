/*
 * Fixes the JSON form of the analysis types and the small queries on them. Values are built by
 * hand or read from literal JSON, then compared after a trip through toJson, serializeJson,
 * parseJson and fromJson. The tests pin down which keys may be missing, which must be there, and
 * that a wrong value throws JsonError and is not replaced by a default.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {
namespace {

// Builds a record with just a name and a position, the two things the tests of topmost() look at.
AuthRecord record(std::string headerName, std::int64_t index = 0) {
  AuthRecord r;
  r.headerName = std::move(headerName);
  r.headerIndex = index;
  return r;
}

template <typename T>
T decode(std::string_view text) {
  return fromJson<T>(parseJson(text));
}

TEST(MessageAnalysisTests, LimitSetsHaveTheirJsonForms) {
  // A limit that is not set is left out of the JSON, so the set without limits is an empty object,
  // and an empty object reads back as that set.
  EXPECT_EQ(serializeJson(toJson(AnalysisLimits::full)), "{}");
  EXPECT_EQ(decode<AnalysisLimits>("{}"), AnalysisLimits::full);

  const auto preview = toJson(AnalysisLimits::preview);
  EXPECT_EQ(preview.as_object().size(), 8u);
  // The number is 25 * 1024 * 1024.
  EXPECT_EQ(preview.as_object().at("maxBytesHashedPerAttachment").as_int64(), 26214400);
  EXPECT_EQ(fromJson<AnalysisLimits>(preview), AnalysisLimits::preview);

  // A null counts as not set and an unknown key is passed over, but a fraction where a whole
  // number belongs is an error.
  const auto onlyLinks = decode<AnalysisLimits>(R"({"maxLinks": 7, "maxHeaders": null, "other": 1})");
  AnalysisLimits expected;
  expected.maxLinks = 7;
  EXPECT_EQ(onlyLinks, expected);
  EXPECT_THROW(decode<AnalysisLimits>(R"({"maxLinks": 2.5})"), JsonError);
}

TEST(MessageAnalysisTests, FlagKindsAreClosed) {
  const auto kinds = allCases<Flag::Kind>();
  // The count and the two ends change when a kind is added or moved at either end, so this test
  // has to be updated together with the enumeration.
  ASSERT_EQ(kinds.size(), 16u);
  EXPECT_EQ(kinds.front(), Flag::Kind::displayNameImpersonation);
  EXPECT_EQ(kinds.back(), Flag::Kind::fromFieldsDiffer);

  EXPECT_EQ(decode<Flag>(R"({"kind": "linkShortener", "sentence": "s"})"), (Flag{Flag::Kind::linkShortener, "s"}));
  // Kinds are matched with their letter case, and the sentence is required.
  EXPECT_THROW(decode<Flag>(R"({"kind": "linkshortener", "sentence": "s"})"), JsonError);
  EXPECT_THROW(decode<Flag>(R"({"kind": "linkShortener"})"), JsonError);
}

TEST(MessageAnalysisTests, OriginatingAddressNeedsBothKeys) {
  // An origin without its hop makes the whole report unreadable; an origin left out altogether, as
  // in the next report, is fine.
  constexpr std::string_view withoutHop = R"({"hops": [], "hopsOmitted": 0, "originatingIP": {"ip": "192.0.2.1"}})";
  EXPECT_THROW(decode<RouteReport>(withoutHop), JsonError);

  const auto plain = decode<RouteReport>(R"({"hops": [], "hopsOmitted": 3})");
  EXPECT_FALSE(plain.originatingIP);
  EXPECT_EQ(plain.hopsOmitted, 3);

  RouteReport a;
  a.originatingIP = RouteReport::Origin{"198.51.100.7", 1};
  RouteReport b;
  b.originatingIP = RouteReport::Origin{"198.51.100.7", 2};
  EXPECT_NE(a, b);
  // The exact text also shows that unset dates and delays are not written as null.
  EXPECT_EQ(serializeJson(toJson(a)), R"({"hops":[],"hopsOmitted":0,"originatingIP":{"ip":"198.51.100.7","hop":1}})");
}

TEST(MessageAnalysisTests, TopmostSkipsArcAndTheKeptOriginal) {
  AuthenticationReport report;
  // Names are compared without regard to letter case, both for skipping and for finding. The
  // fourth record is the first plain one, hence index 3.
  report.records = {record("ARC-Authentication-Results"),
                    record("arc-authentication-results"),
                    record("Authentication-Results-Original"),
                    record("AUTHENTICATION-RESULTS", 3),
                    record("Authentication-Results", 4)};
  ASSERT_NE(report.topmost(), nullptr);
  EXPECT_EQ(report.topmost()->headerIndex, 3);

  // Only skipped names are left, and the answer is then a null pointer, which callers have to
  // check for.
  report.records.resize(3);
  EXPECT_EQ(report.topmost(), nullptr);
}

TEST(MessageAnalysisTests, RoutingOrAuthenticationPresence) {
  MessageAnalysis analysis;
  EXPECT_TRUE(analysis.hasNoRoutingOrAuthentication());
  analysis.authentication.receivedSPF = {"pass"};
  EXPECT_FALSE(analysis.hasNoRoutingOrAuthentication());
  analysis.authentication.receivedSPF.clear();
  // Hops that were left out still show that the message was routed, even though the list of hops
  // is empty.
  analysis.route.hopsOmitted = 2;
  EXPECT_FALSE(analysis.hasNoRoutingOrAuthentication());
}

TEST(MessageAnalysisTests, WholeAnalysisRoundTrips) {
  MessageAnalysis analysis;
  analysis.format = MailFormat::msg;
  analysis.limits = AnalysisLimits::preview;
  analysis.hasTransportHeaders = true;
  // These braces fill the fields in the order they are declared, so reordering the fields of a
  // report means reordering the values here and below.
  analysis.sender = {MailAddress{"Ann", "ann@example.com"}, std::nullopt, {MailAddress{std::nullopt, "b@example.org"}},
                     "<>", {"A note."}};
  auto authentication = record("Authentication-Results");
  authentication.authservID = "mx.example.com";
  Hop hop;
  hop.number = 1;
  hop.by = "mx.example.com";
  hop.ip = "203.0.113.9";
  LinkReport link;
  link.url = "https://example.com/";
  link.scheme = "https";
  link.host = "example.com";
  analysis.authentication = {{authentication},
                             {"pass (sender SPF authorized)"},
                             true};
  analysis.route = {{hop},
                    4,
                    RouteReport::Origin{"203.0.113.9", 1},
                    "Tue, 1 Dec 2026 10:00:00 +0000",
                    Date::fromUnixSeconds(1796119200),
                    -12.5};
  analysis.links = {link};
  analysis.linksOmitted = 2;
  analysis.messageID = "<id@example.com>";
  analysis.structure = {StructureLine{0, "multipart/mixed"}};
  analysis.headers = {{"From", "Ann <ann@example.com>"}};
  analysis.headersTotal = 9;
  analysis.flags = {Flag{Flag::Kind::linkIPAddress, "A sentence."}};

  const auto json = toJson(analysis);
  const auto& o = json.as_object();
  // Attachments and the truncation marks were never set above, yet their keys must be present:
  // lists and plain values are written even when empty or false. Only unset optionals, such as the
  // client, disappear.
  for (std::string_view key : {"format", "limits", "hasTransportHeaders", "sender", "authentication", "route",
                               "attachments", "links", "linksOmitted", "linksScanTruncated", "messageID",
                               "structure", "structureTruncated", "headers", "headersTotal", "flags"})
    EXPECT_TRUE(o.contains(key)) << key;
  EXPECT_FALSE(o.contains("client"));
  EXPECT_EQ(o.at("format").as_string(), "msg");
  // JSON carries dates as seconds from the reference offset, not as Unix seconds.
  EXPECT_EQ(o.at("route").as_object().at("date").to_number<double>(), 1796119200.0 - Date::referenceOffset);

  EXPECT_EQ(fromJson<MessageAnalysis>(parseJson(serializeJson(json))), analysis);

  auto missing = o;
  missing.erase("headersTotal");
  EXPECT_THROW(fromJson<MessageAnalysis>(missing), JsonError);
}

}  // namespace
}  // namespace letterwise
