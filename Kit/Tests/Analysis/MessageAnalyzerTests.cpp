/*
 * Tests MessageAnalyzer on hand-made messages, both through analyze() and through its separate
 * steps route(), sender() and source(). Most tests build a ParsedMessage whose evidence holds just
 * the headers, text or attachments that matter, and check one part of the result. The evidence
 * supplies the headers and attachments, while the source bytes are needed for the structure.
 * Expected sentences are compared word for word, so a change of wording in the analyzer has to be
 * made here too.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using Header = MessageEvidence::Header;

ParsedMessage parsed(std::string_view json) { return fromJson<ParsedMessage>(parseJson(json)); }

// What the script engine hands over for a small phishing-like message, and its bytes.
constexpr std::string_view fixtureJson = R"json({
  "subject": "Your invoice",
  "from": {"name": "Billing", "email": "billing@shop.example.com"},
  "to": [{"email": "ann@example.org"}], "cc": [],
  "date": 818035200,
  "text": "Pay at http://pay.example.net/x today.",
  "attachmentNames": ["invoice.pdf.exe"], "warnings": [], "inlineParts": [],
  "evidence": {
    "headers": [
      {"key": "Return-Path", "value": "<bounce@mailer.example.net>"},
      {"key": "Received", "value": "from relay.example.net (relay.example.net [81.2.69.160]) by mx.example.org with ESMTPS; Tue, 1 Dec 2026 10:00:05 +0000"},
      {"key": "Authentication-Results", "value": "mx.example.org; spf=pass smtp.mailfrom=mailer.example.net"},
      {"key": "Received", "value": "from [10.0.0.5] by relay.example.net with SMTP; Tue, 1 Dec 2026 10:00:02 +0000"},
      {"key": "Received-SPF", "value": "pass (example.org: domain of mailer.example.net designates 81.2.69.160)"},
      {"key": "From", "value": "Billing <billing@shop.example.com>"},
      {"key": "Date", "value": "Tue, 1 Dec 2026 10:00:00 +0000"},
      {"key": "Message-ID", "value": "<header-id@shop.example.com>"},
      {"key": "User-Agent", "value": "Agent 1"},
      {"key": "X-Mailer", "value": "Mailer 2"}
    ],
    "replyTo": [{"email": "help@other.example.org"}],
    "attachments": [
      {"filename": "invoice.pdf.exe", "declaredType": "application/pdf", "size": 5, "inline": false, "content": "aGVsbG8="}
    ]
  }
})json";

// Has only two header fields of its own, against the ten in the JSON above, so a header count of
// ten shows that headers are taken from the evidence and not from these bytes.
constexpr std::string_view fixtureSource =
    "From: Billing <billing@shop.example.com>\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "Pay at http://pay.example.net/x today.\r\n"
    "--b\r\n"
    "Content-Type: application/pdf; name=\"invoice.pdf.exe\"\r\n"
    "\r\n"
    "hello\r\n"
    "--b--\r\n";

TEST(MessageAnalyzerTests, AnalysesAFixtureWithEvidenceAndBytes) {
  const auto message = parsed(fixtureJson);
  const auto analysis = MessageAnalyzer::analyze(message, asBytes(fixtureSource), MailFormat::eml, AnalysisLimits::full);
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->format, MailFormat::eml);
  EXPECT_EQ(analysis->limits, AnalysisLimits::full);
  EXPECT_TRUE(analysis->hasTransportHeaders);
  EXPECT_EQ(analysis->headersTotal, 10);
  EXPECT_EQ(analysis->headers.size(), 10u);

  EXPECT_EQ(analysis->sender.from, message.from);
  // The address is kept without its angle brackets.
  EXPECT_EQ(analysis->sender.returnPath, "bounce@mailer.example.net");
  ASSERT_EQ(analysis->sender.notes.size(), 1u);
  // Both addresses are cut down to their main domain first: mailer.example.net to example.net and
  // shop.example.com to example.com.
  EXPECT_EQ(analysis->sender.notes[0],
            "Bounces (Return-Path) go to example.net, not the From domain example.com. Mailing services normally do "
            "this; it is shown for completeness, not flagged.");

  ASSERT_EQ(analysis->authentication.records.size(), 1u);
  // Positions count from 0 over all kept headers, not just over the authentication ones.
  EXPECT_EQ(analysis->authentication.records[0].headerIndex, 2);
  EXPECT_EQ(analysis->authentication.receivedSPF.size(), 1u);
  // The record names mx.example.org, which is also the "by" server of the upper Received header.
  EXPECT_EQ(analysis->authentication.topmostAppearsInRoute, true);

  const auto& route = analysis->route;
  // Hops run from oldest to newest, the reverse of the header order, so hop 1 is the lower
  // Received header.
  ASSERT_EQ(route.hops.size(), 2u);
  EXPECT_EQ(route.hops[0].number, 1);
  EXPECT_EQ(route.hops[0].by, "relay.example.net");
  EXPECT_EQ(route.hops[0].ipKind, IPAddress::Kind::privateNetwork);
  EXPECT_EQ(route.hops[1].ipKind, IPAddress::Kind::publicAddress);
  // From 10:00:02 at the relay to 10:00:05 at the receiving server.
  EXPECT_EQ(route.hops[1].delay, 3.0);
  EXPECT_EQ(route.originatingIP, (RouteReport::Origin{"81.2.69.160", 2}));
  EXPECT_EQ(route.dateHeader, "Tue, 1 Dec 2026 10:00:00 +0000");
  // From the Date header at 10:00:00 to the first hop at 10:00:02.
  EXPECT_EQ(route.firstHopAfterDate, 2.0);

  EXPECT_EQ(analysis->messageID, "<header-id@shop.example.com>");
  // X-Mailer wins over User-Agent although it comes later in the message.
  EXPECT_EQ(analysis->client, "Mailer 2");
  ASSERT_EQ(analysis->attachments.size(), 1u);
  EXPECT_TRUE(analysis->attachments[0].sha256);
  ASSERT_EQ(analysis->links.size(), 1u);
  EXPECT_EQ(analysis->links[0].host, "pay.example.net");
  EXPECT_FALSE(analysis->structure.empty());
  EXPECT_FALSE(analysis->structureTruncated);

  std::vector<Flag::Kind> kinds;
  for (const auto& flag : analysis->flags) kinds.push_back(flag.kind);
  // The whole list is compared, so it also shows that the differing Return-Path and the plain link
  // raise no flag, and that the reply-to flag comes before those of the attachment.
  EXPECT_EQ(kinds, (std::vector{Flag::Kind::replyToOtherDomain, Flag::Kind::attachmentExecutable,
                                Flag::Kind::attachmentDoubleExtension}));

  // What crosses to the application reads back as the same analysis.
  EXPECT_EQ(fromJson<MessageAnalysis>(parseJson(serializeJson(toJson(*analysis)))), *analysis);
}

TEST(MessageAnalyzerTests, NeedsEvidence) {
  auto message = parsed(fixtureJson);
  // Without evidence there is no analysis at all, whereas empty evidence gives an analysis with
  // empty parts.
  message.evidence.reset();
  EXPECT_FALSE(MessageAnalyzer::analyze(message, asBytes(fixtureSource), MailFormat::eml, AnalysisLimits::full));

  message.evidence = MessageEvidence{};
  // A route can take its date from a fallback, as RouteTimes shows, so the date is cleared for the
  // comparison with an empty RouteReport to hold.
  message.date.reset();
  const auto empty = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview);
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->hasTransportHeaders);
  EXPECT_EQ(empty->headersTotal, 0);
  EXPECT_EQ(empty->route, RouteReport{});
  EXPECT_TRUE(empty->authentication.records.empty());
  EXPECT_TRUE(empty->hasNoRoutingOrAuthentication());
  EXPECT_TRUE(empty->structure.empty());
}

// Gives a message with evidence, which analyze() insists on, and nothing else but the headers;
// tests add a text, a sender or attachments as they need.
ParsedMessage withHeaders(std::vector<Header> headers) {
  ParsedMessage message;
  message.evidence = MessageEvidence{};
  message.evidence->headers = std::move(headers);
  return message;
}

TEST(MessageAnalyzerTests, HeadersBeyondTheLimitTakeNoPart) {
  std::vector<Header> headers;
  for (int i = 0; i < 600; ++i) headers.push_back({"X-Filler", std::to_string(i)});
  // The preview limits keep the first 500 headers, so the three placed at 550, 560 and 570 must
  // leave no trace in the authentication, route or sender parts, though the total still counts
  // them.
  headers[550] = {"Authentication-Results", "mx.example.org; spf=pass"};
  headers[560] = {"Received", "from a by b; Tue, 1 Dec 2026 10:00:00 +0000"};
  headers[570] = {"Return-Path", "<>"};
  const auto analysis =
      MessageAnalyzer::analyze(withHeaders(headers), std::nullopt, MailFormat::eml, AnalysisLimits::preview);
  ASSERT_TRUE(analysis);
  EXPECT_EQ(analysis->headers.size(), 500u);
  EXPECT_EQ(analysis->headersTotal, 600);
  EXPECT_TRUE(analysis->authentication.records.empty());
  EXPECT_TRUE(analysis->route.hops.empty());
  EXPECT_FALSE(analysis->sender.returnPath);

  const auto full = MessageAnalyzer::analyze(withHeaders(headers), std::nullopt, MailFormat::eml, AnalysisLimits::full);
  EXPECT_EQ(full->headers.size(), 600u);
  ASSERT_EQ(full->authentication.records.size(), 1u);
  // The same header is found once nothing is cut, at its place in the full list.
  EXPECT_EQ(full->authentication.records[0].headerIndex, 550);
}

// Two From fields: the Sender section lists every From address, and the flags say when they
// name different senders (letter case aside).
TEST(MessageAnalyzerTests, EveryFromFieldIsListedAndDifferentOnesFlagged) {
  struct Case {
    std::vector<Header> headers;
    std::optional<std::string> note;  // the last note, when there is more than one From field
    bool flagged;
  };
  // The note depends on the number of From fields, the flag on the addresses in them. One field
  // with two different addresses is therefore flagged without a note, and two fields that differ
  // only in letter case or display name get a note without a flag.
  const std::vector<Case> cases{
      {{{"From", "<any@attack.example>"}, {"From", "Admin <admin@legitimate.example>"}},
       "The message has 2 From fields; the one shown above is the last. Every From address: <any@attack.example>, "
       "Admin <admin@legitimate.example>.",
       true},
      {{{"From", "a@example.com"}, {"From", "A <A@Example.com>"}},
       "The message has 2 From fields; the one shown above is the last. Every From address: <a@example.com>, "
       "A <A@Example.com>.",
       false},
      {{{"From", "a@example.com, b@example.com"}}, std::nullopt, true},
      {{{"From", "a@example.com"}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers.front().value);
    const auto analysis =
        MessageAnalyzer::analyze(withHeaders(c.headers), std::nullopt, MailFormat::eml, AnalysisLimits::full);
    ASSERT_TRUE(analysis);
    if (c.note) {
      ASSERT_FALSE(analysis->sender.notes.empty());
      EXPECT_EQ(analysis->sender.notes.back(), *c.note);
    } else {
      // With a single From field there is no note of any kind, since these messages have no
      // Return-Path and no parsed sender.
      EXPECT_TRUE(analysis->sender.notes.empty());
    }
    // Looks for this one kind only, so other flags on these messages do not disturb the test.
    const bool flagged = std::any_of(analysis->flags.begin(), analysis->flags.end(),
                                     [](const Flag& flag) { return flag.kind == Flag::Kind::fromFieldsDiffer; });
    EXPECT_EQ(flagged, c.flagged);
  }
}

TEST(MessageAnalyzerTests, KeepsTheTopmostReceivedHeaders) {
  std::vector<Header> headers;
  // The lower-case name shows that letter case does not matter. Number 1 is the topmost header and
  // so the newest, as servers add theirs on top.
  for (int i = 1; i <= 60; ++i) headers.push_back({"received", "from h" + std::to_string(i) + " by s" + std::to_string(i)});
  const auto route = MessageAnalyzer::route(HeaderLookup(headers, std::nullopt), std::nullopt, AnalysisLimits::preview);
  ASSERT_EQ(route.hops.size(), 50u);
  EXPECT_EQ(route.hopsOmitted, 10);
  // The 50 topmost headers are kept and then turned round: s50 is the oldest one kept and comes
  // first, s1 is last. Numbering starts at 1 with the oldest kept hop, not with the oldest in the
  // message.
  EXPECT_EQ(route.hops.front().by, "s50");
  EXPECT_EQ(route.hops.back().by, "s1");
  for (std::size_t i = 0; i < route.hops.size(); ++i) EXPECT_EQ(route.hops[i].number, static_cast<std::int64_t>(i) + 1);
}

TEST(MessageAnalyzerTests, RouteTimes) {
  // Read from the bottom up, the hops are a at 10:00:30, b without a time, and c at 10:00:00. The
  // delay of c is not bridged across b to the time of a.
  const std::vector<Header> headers{
      {"Received", "by c; Tue, 1 Dec 2026 10:00:00 +0000"},
      {"Received", "by b"},
      {"Received", "by a; Tue, 1 Dec 2026 10:00:30 +0000"},
      {"Date", "not a date"},
  };
  const Date fallback = Date::fromUnixSeconds(1796119200);  // 2026-12-01 10:00:00 UTC
  const auto route = MessageAnalyzer::route(HeaderLookup(headers, std::nullopt), fallback, AnalysisLimits::full);
  ASSERT_EQ(route.hops.size(), 3u);
  EXPECT_FALSE(route.hops[1].delay);  // no time of its own
  EXPECT_FALSE(route.hops[2].delay);  // nothing to count from below it
  // The header text is kept as written even though it cannot be read as a date; the date itself
  // then comes from the fallback, and the first hop is 30 seconds after it.
  EXPECT_EQ(route.dateHeader, "not a date");
  EXPECT_EQ(route.date, fallback);
  EXPECT_EQ(route.firstHopAfterDate, 30.0);
  EXPECT_FALSE(route.originatingIP);

  // The upper server's clock is a minute behind the lower one's. The negative delay is reported as
  // it is, neither dropped nor raised to zero.
  const std::vector<Header> backwards{{"Received", "by b; Tue, 1 Dec 2026 10:00:00 +0000"},
                                      {"Received", "by a; Tue, 1 Dec 2026 10:01:00 +0000"}};
  EXPECT_EQ(MessageAnalyzer::route(HeaderLookup(backwards, std::nullopt), std::nullopt, AnalysisLimits::full).hops[1].delay,
            -60.0);
}

TEST(MessageAnalyzerTests, AuthenticatingServerInTheRoute) {
  struct Case {
    std::vector<Header> headers;
    std::optional<bool> expected;
  };
  // Three answers are possible. Servers mx2 and mx1 of example.org count as the same place, so
  // full host names need not agree. Nothing is said when the record names no server, when there is
  // no Received header, or when the only record is an ARC one. A Received header that names no
  // "by" server gives false.
  const std::vector<Case> cases{
      {{{"Authentication-Results", "mx2.example.org; spf=pass"}, {"Received", "from x by mx1.example.org"}}, true},
      {{{"Authentication-Results", "spf=pass"}, {"Received", "from x by mx1.example.org"}}, std::nullopt},
      {{{"Authentication-Results", "mx.example.org; spf=pass"}}, std::nullopt},
      {{{"Authentication-Results", "mx.example.org; spf=pass"}, {"Received", "from x"}}, false},
      {{{"ARC-Authentication-Results", "i=1; mx.example.org; spf=pass"}, {"Received", "by mx.example.org"}},
       std::nullopt},
  };
  for (const auto& c : cases) {
    const auto analysis = MessageAnalyzer::analyze(withHeaders(c.headers), std::nullopt, MailFormat::eml, AnalysisLimits::full);
    EXPECT_EQ(analysis->authentication.topmostAppearsInRoute, c.expected) << c.headers[0].value;
  }
}

TEST(MessageAnalyzerTests, SenderNotes) {
  struct Case {
    std::optional<MailAddress> from;
    std::vector<Header> headers;
    std::optional<std::string> returnPath;
    std::vector<std::string> notes;
  };
  const std::string bounce = "The Return-Path is empty (<>), as it is for bounces and automatic replies.";
  // An empty Return-Path is recognised with spaces or a comment around it and reported as "<>",
  // which keeps it apart from a missing header.
  const std::vector<Case> cases{
      {MailAddress{std::nullopt, "a@example.com"}, {{"Return-Path", " <> "}}, "<>", {bounce}},
      {MailAddress{std::nullopt, "a@example.com"}, {{"Return-Path", "<b@mail.example.com>"}}, "b@mail.example.com", {}},
      {MailAddress{std::nullopt, "/O=EXCHANGE/OU=FIRST/CN=ANN"},
       {},
       std::nullopt,
       {"The sender address is not an Internet address (/O=EXCHANGE/OU=FIRST/CN=ANN) -- typically an "
        "Exchange-internal one -- so its domain cannot be compared."}},
      {MailAddress{std::nullopt, ""}, {}, std::nullopt, {}},
      {std::nullopt, {{"return-path", "(comment) <>"}}, "<>", {bounce}},
  };
  for (const auto& c : cases) {
    auto message = withHeaders(c.headers);
    message.from = c.from;
    // The sender step is called directly, so the notes hold only what it adds itself.
    const auto identity = MessageAnalyzer::sender(message, *message.evidence, HeaderLookup(c.headers, std::nullopt));
    EXPECT_EQ(identity.returnPath, c.returnPath);
    EXPECT_EQ(identity.notes, c.notes);
  }
}

TEST(MessageAnalyzerTests, IdentifierAndClientPrecedence) {
  auto message = withHeaders({{"Message-ID", "<h@x>"}, {"X-MimeOLE", "Ole"}, {"User-Agent", "Agent"}});
  // An empty identifier in the evidence still takes precedence over the header: what counts is
  // that it is there, not that it has content.
  message.evidence->messageId = "";
  auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full);
  EXPECT_EQ(analysis->messageID, "");
  // User-Agent is chosen before X-MimeOLE although it stands after it.
  EXPECT_EQ(analysis->client, "Agent");

  message.evidence->messageId.reset();
  // Removes the User-Agent header, the third one, and leaves X-MimeOLE as the only hint at the
  // client.
  message.evidence->headers.erase(message.evidence->headers.begin() + 2);
  analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full);
  EXPECT_EQ(analysis->messageID, "<h@x>");
  EXPECT_EQ(analysis->client, "Ole");
}

TEST(MessageAnalyzerTests, LinksAreCountedOnceEachAndCapped) {
  auto message = withHeaders({});
  message.text = "http://a.example/ http://b.example/ http://c.example/ http://c.example/ http://a.example/";
  AnalysisLimits limits;
  // The second a.example link comes after the list is full and is still counted, because its
  // address is already listed. The two c.example links are one omitted link, since omissions count
  // distinct links.
  limits.maxLinks = 2;
  const auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, limits);
  ASSERT_EQ(analysis->links.size(), 2u);
  EXPECT_EQ(analysis->links[0].url, "http://a.example/");
  EXPECT_EQ(analysis->links[0].occurrences, 2);
  EXPECT_EQ(analysis->links[1].url, "http://b.example/");
  EXPECT_EQ(analysis->links[1].occurrences, 1);
  EXPECT_EQ(analysis->linksOmitted, 1);

  message.text.reset();
  // Links are told apart by address and text together: "one" occurs twice and stays one entry,
  // "two" is an entry of its own in spite of the same address.
  message.html = R"(<a href="http://a.example/">one</a><a href="http://a.example/">two</a>)"
                 R"(<a href="http://a.example/">one</a>)";
  const auto texts = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full);
  ASSERT_EQ(texts->links.size(), 2u);
  EXPECT_EQ(texts->links[0].occurrences, 2);
  EXPECT_EQ(texts->links[1].text, "two");

  // An anchor without text and the same address written bare are one link.
  message.html = R"(<a href="http://a.example/"></a>)";
  message.text = "http://a.example/ http://a.example/";
  const auto bare = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full);
  ASSERT_EQ(bare->links.size(), 1u);
  // One empty anchor and two bare addresses.
  EXPECT_EQ(bare->links[0].occurrences, 3);
  EXPECT_EQ(bare->links[0].text, std::nullopt);
}

// Enough distinct links to be judged in shares: the reports keep the order found, each with
// its findings counted, as when a few links are judged one by one.
TEST(MessageAnalyzerTests, AFloodOfLinksKeepsItsOrderAndCounts) {
  // Hosts repeat every 500 links, but the number in the path makes each address distinct.
  const auto url = [](int i) { return "https://h" + std::to_string(i % 500) + ".example/p" + std::to_string(i); };
  auto message = withHeaders({});
  std::string text;
  for (int i = 0; i < 30000; ++i) {
    text += url(i) + " ";
    if (i % 3 == 0) text += url(i / 2) + " ";  // found before
  }
  message.text = text;
  AnalysisLimits limits;
  // The first cap lets every distinct link in; the second leaves 10000 out while repeats of the
  // listed ones are still counted.
  for (const int cap : {30000, 20000}) {
    SCOPED_TRACE(cap);
    limits.maxLinks = cap;
    const auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, limits);
    ASSERT_EQ(analysis->links.size(), static_cast<std::size_t>(cap));
    EXPECT_EQ(analysis->linksOmitted, 30000 - cap);
    for (int i = 0; i < cap; ++i) {
      const LinkReport& link = analysis->links[static_cast<std::size_t>(i)];
      ASSERT_EQ(link.url, url(i));
      ASSERT_EQ(link.host, "h" + std::to_string(i % 500) + ".example");
      // Link i is written again while the loop above stands at 2 * i or 2 * i + 1, if that number
      // divides by 3 and is below 30000. Link 1 is repeated at 3, link 2 at neither 4 nor 5. At
      // most one of two neighbouring numbers divides by 3, so no count exceeds 2.
      const bool foundAgain = i < 15000 && ((2 * i) % 3 == 0 || (2 * i + 1) % 3 == 0);
      ASSERT_EQ(link.occurrences, foundAgain ? 2 : 1) << link.url;
    }
  }
}

TEST(MessageAnalyzerTests, ScanTruncationMeasures) {
  auto message = withHeaders({});
  // One character more than the two million that the preview limits let the link scan read.
  message.html = std::string(2'000'001, 'x');
  EXPECT_TRUE(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview)->linksScanTruncated);
  EXPECT_FALSE(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full)->linksScanTruncated);

  message.html.reset();
  // Two million characters in more bytes than that: the measure is characters.
  std::string text;
  // A line break of two code points counts as one character, so each round adds 2 characters in 4
  // bytes. Counted as code points, the text would be 3 million long and reported as cut.
  for (int i = 0; i < 1'000'000; ++i) text += "\u00E9\r\n";
  message.text = text;
  EXPECT_FALSE(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview)->linksScanTruncated);
  // A single further character crosses the limit, which shows that exactly two million still fits.
  message.text = text + "x";
  EXPECT_TRUE(MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview)->linksScanTruncated);
}

TEST(MessageAnalyzerTests, AttachmentsAreNeverSkipped) {
  auto message = withHeaders({});
  // The preview limits hash the first 25 attachments. The remaining 15 are still listed, only
  // without a hash, so a reader sees that they exist.
  for (int i = 0; i < 40; ++i) message.evidence->attachments.push_back({"a.txt", "text/plain", 2, false, std::nullopt, {'h', 'i'}});
  const auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::preview);
  ASSERT_EQ(analysis->attachments.size(), 40u);
  EXPECT_TRUE(analysis->attachments[24].sha256);
  EXPECT_FALSE(analysis->attachments[25].sha256);
}

TEST(MessageAnalyzerTests, StructureNeedsSourceBytesAndNoTnef) {
  const auto message = parsed(fixtureJson);
  // The same bytes that give a structure as eml give none under this format, and the empty result
  // is not marked as truncated.
  const auto tnef = MessageAnalyzer::analyze(message, asBytes(fixtureSource), MailFormat::tnef, AnalysisLimits::full);
  EXPECT_TRUE(tnef->structure.empty());
  EXPECT_FALSE(tnef->structureTruncated);

  AnalysisLimits oneLine;
  // The fixture is a multipart with two parts, so a limit of one line has to cut something.
  oneLine.maxStructureLines = 1;
  const auto cut = MessageAnalyzer::analyze(message, asBytes(fixtureSource), MailFormat::eml, oneLine);
  EXPECT_EQ(cut->structure.size(), 1u);
  EXPECT_TRUE(cut->structureTruncated);
}

TEST(MessageAnalyzerTests, SourceOfAnEmlxFile) {
  // The first line gives the length of the message in bytes: "Subject: hi" and its line break are
  // 12. The blank line and the property list after them are not part of the message.
  const std::string file = "12\nSubject: hi\n\n<?xml version=\"1.0\"?><plist/>";
  auto sourceOf = [&](MailFormat format) {
    const auto source = MessageAnalyzer::source(asBytes(file), format);
    // Copies the bytes out, so that the result does not depend on the source object, which ends
    // with this call.
    return Bytes(source.bytes().begin(), source.bytes().end());
  };
  EXPECT_EQ(sourceOf(MailFormat::emlx), test::bytesOf("Subject: hi\n"));
  EXPECT_EQ(sourceOf(MailFormat::eml), test::bytesOf(file));
}

}  // namespace
}  // namespace letterwise
