/*
 * Pins down what LinkInspector reports about a link. An address is split, unwrapped from the
 * gateways and redirects around it, and the host it finally leads to is judged: tracker,
 * shortener, IP address, look-alike letters, or a shown text that names another site. Parsing,
 * unwrapping, look-alike notes and the reading of shown text are also tested on their own. The
 * local helpers build the input and the wanted report, and an Inspector used for many links is
 * held to the same results as single calls. The last tests cover the size of the tables and the
 * JSON form.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"
#include "LetterwiseKit/Analysis/Links/LinkTables.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {
namespace {

using LinkExtractor::Raw;
using LinkInspector::ParsedURL;
using Source = LinkReport::Source;
using Maybe = std::optional<std::string>;

// Enough percent-encoding to nest one address in the query of another.
std::string encoded(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The percent sign is in the set, so text that is already encoded gets a second layer: %3A
    // becomes %253A, and one decoding gives %3A back. Nested gateways depend on this, as each
    // unwrapping removes one layer.
    if (std::string_view(":/?&=%#+ ").find(c) == std::string_view::npos) {
      out += c;
      continue;
    }
    out += '%';
    // The high half comes first: a colon is 0x3A, so the indices 3 and 10 give %3A.
    out += hex[static_cast<unsigned char>(c) >> 4];
    out += hex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

// The defaults describe an HTML link without a text, so a test passes only what its finding
// depends on.
LinkReport inspect(std::string url, Maybe text = std::nullopt, Source source = Source::htmlLink) {
  return LinkInspector::inspect(Raw{std::move(url), std::move(text), source});
}

// The other fields keep their defaults, so comparing whole reports also proves that nothing else
// was found.
LinkReport expected(std::string url, std::string scheme) {
  LinkReport report;
  report.url = std::move(url);
  report.scheme = std::move(scheme);
  return report;
}

TEST(LinkInspectorTests, SplitsAddresses) {
  // The fields are scheme, host, query and path. Query names are lower-cased and the first of a
  // repeated name wins, so Q=1&q=2 leaves q with 1. A pair is split at its first equals sign after
  // any leading ones, which makes a=b=c the value b=c and =v a name without a value. In values a
  // plus is a space, and a malformed escape such as %ZZ stays as it is.
  const std::vector<std::pair<std::string, ParsedURL>> cases{
      {"https://user:pw@Example.COM:8080/p/a?Q=1&q=2&x=a+b%20c#frag",
       {"https", "example.com", {{"q", "1"}, {"x", "a b c"}}, "/p/a"}},
      {"  www.Example.com/x\n", {"http", "www.example.com", {}, "/x"}},
      {"example.com/x", {"", std::nullopt, {}, "example.com/x"}},
      {":x", {"", std::nullopt, {}, ":x"}},
      {"a b:c", {"", std::nullopt, {}, "a b:c"}},
      {"HTTPS://EXAMPLE.com", {"https", "example.com", {}, ""}},
      {"http:\\\\evil.example\\x", {"http", "evil.example", {}, "/x"}},
      {"http:evil.example/x", {"http", "evil.example", {}, "/x"}},
      {"https:///example.com", {"https", "example.com", {}, ""}},
      {"https://[::1]:8080/", {"https", "[::1]", {}, "/"}},
      {"https://exa\tmple.com/\r\npath", {"https", "example.com", {}, "/path"}},
      {"\u00A0https://example.com/p\u3000", {"https", "example.com", {}, "/p"}},
      {"https://example.com/p\t", {"https", "example.com", {}, "/p"}},
      {"https://x.example/?=v&k&k=2&==w&a=b=c",
       {"https", "x.example", {{"v", ""}, {"k", ""}, {"w", ""}, {"a", "b=c"}}, "/"}},
      {"https://x.example/?a=%ZZ&b=%41", {"https", "x.example", {{"a", "%ZZ"}, {"b", "A"}}, "/"}},
      {"https://x.example?u=1", {"https", "x.example", {{"u", "1"}}, "u=1"}},
      {"https://b%C3%BCcher.example/", {"https", "b\u00FCcher.example", {}, "/"}},
      {"https://", {"https", std::nullopt, {}, ""}},
      {"mailto:Someone@Example.COM?subject=x", {"mailto", "example.com", {}, "Someone@Example.COM"}},
      {"mailto:a%40b@ex%61mple.com", {"mailto", "example.com", {}, "a%40b@ex%61mple.com"}},
      {"mailto:nobody", {"mailto", std::nullopt, {}, "nobody"}},
      {"data:text/html,hi", {"data", std::nullopt, {}, "text/html,hi"}},
      {"javascript:alert(1)", {"javascript", std::nullopt, {}, "alert(1)"}},
      {"news://server.example/group", {"news", "server.example", {}, "/group"}},
  };
  for (const auto& [address, url] : cases) EXPECT_EQ(LinkInspector::parse(address), url) << address;
}

// Two kinds of nothing are kept apart. An empty result means that the address belongs to no known
// gateway; a result with a name but no address means that the gateway is known and its target
// cannot be read from the link.
TEST(LinkInspectorTests, Unwraps) {
  using U = LinkInspector::Unwrapped;
  // The v2 links of Proofpoint write a hyphen for the percent sign and an underscore for the
  // slash, so https-3A__example.com_x turns into https%3A//example.com/x and is then decoded. The
  // v3 links hold the address between double underscores; a star in it marks a replaced character,
  // and no address is given rather than a wrong one. Hosts match by whole labels, so
  // evilgoogle.com is not google.com, and the path counts too: /url redirects, /search does not.
  const std::vector<std::pair<std::string, std::optional<U>>> cases{
      {"https://eur01.safelinks.protection.outlook.com/?url=https%3A%2F%2Fexample.com%2F&data=1",
       U{"Microsoft Defender Safe Links", "https://example.com/"}},
      {"https://gcc02.safelinks.protection.office365.us/?url=https%3A%2F%2Fexample.com%2F",
       U{"Microsoft Defender Safe Links", "https://example.com/"}},
      {"https://urldefense.proofpoint.com/v2/url?u=https-3A__example.com_x&d=DwMF",
       U{"Proofpoint URL Defense", "https://example.com/x"}},
      {"https://urldefense.com/v3/__https://example.com/x__;!!abc$", U{"Proofpoint URL Defense", "https://example.com/x"}},
      {"https://urldefense.com/v3/__https://ex*mple.com/x__;Kg!!abc$", U{"Proofpoint URL Defense", std::nullopt}},
      {"https://urldefense.com/v3/https://example.com/x", U{"Proofpoint URL Defense", std::nullopt}},
      {"https://linkprotect.cudasvc.com/url?a=https%3a%2f%2fexample.com&c=E", U{"Barracuda Link Protection", "https://example.com"}},
      {"https://protect-us.mimecast.com/s/abc?domain=example.com", U{"Mimecast URL Protect", std::nullopt}},
      {"https://protect-eu.mimecast.com/s/abc", U{"Mimecast URL Protect", std::nullopt}},
      {"https://protect2.fireeye.com/v1/url?k=1&u=https://example.com/", U{"Trellix / FireEye", "https://example.com/"}},
      {"https://secure-web.cisco.com/1abc/https%3A%2F%2Fexample.com", U{"Cisco Secure Email", std::nullopt}},
      {"https://www.google.com/url?q=https://example.com/&sa=D", U{"Google redirect", "https://example.com/"}},
      {"https://google.com/url?url=https://example.org/", U{"Google redirect", "https://example.org/"}},
      {"https://www.google.com/search?q=https://example.com/", std::nullopt},
      {"https://l.facebook.com/l.php?u=https%3A%2F%2Fexample.com%2F&h=x", U{"Facebook redirect", "https://example.com/"}},
      {"https://notsafelinks.protection.outlook.com.example/?url=x", std::nullopt},
      {"https://evilgoogle.com/url?q=https://example.com/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
  };
  for (const auto& [address, result] : cases) EXPECT_EQ(LinkInspector::unwrap(address), result) << address;
}

TEST(LinkInspectorTests, NestedGatewaysAreUnwrappedThreeDeep) {
  const std::string plain = "https://example.com/x";
  const std::string classic = "https://urldefense.proofpoint.com/v2/url?u=https-3A__example.com_x&d=DwMF&c=abc";
  // Encoding is needed here: the ampersands of the inner link would otherwise end the url
  // parameter early and pass d and c to the outer link.
  const std::string safe = "https://nam02.safelinks.protection.outlook.com/?url=" + encoded(classic) + "&data=05";
  const LinkReport report = inspect(safe, "www.example.com");
  // Gateways are named from the outside in.
  EXPECT_EQ(report.rewrittenBy, "Microsoft Defender Safe Links, then Proofpoint URL Defense");
  EXPECT_EQ(report.originalURL, plain);
  EXPECT_EQ(report.host, "example.com");
  // The report keeps the address as it stood in the message; only the host and the findings follow
  // the target.
  EXPECT_EQ(report.url, safe);
  // The text agrees with the unwrapped host. Compared with the gateway's own host, it would count
  // as a mismatch.
  EXPECT_EQ(report.mismatchedTextHost, std::nullopt);

  // The chain is built from the inside out, and its four gateways are one more than the limit.
  const std::string fourth = "https://protect2.fireeye.com/v1/url?u=https://bit.ly/x";
  const std::string third = "https://linkprotect.cudasvc.com/url?a=" + encoded(fourth);
  const std::string second = "https://l.facebook.com/l.php?u=" + encoded(third);
  const std::string first = "https://eur01.safelinks.protection.outlook.com/?url=" + encoded(second);
  const LinkReport deep = inspect(first);
  EXPECT_EQ(deep.rewrittenBy, "Microsoft Defender Safe Links, then Facebook redirect, then Barracuda Link Protection");
  // After three steps the fourth gateway link is taken as the target, unopened, so bit.ly behind
  // it is not seen.
  EXPECT_EQ(deep.originalURL, fourth);
  EXPECT_EQ(deep.host, "protect2.fireeye.com");
}

TEST(LinkInspectorTests, GatewayThatHidesTheAddress) {
  // With no url parameter there is nothing to unwrap, so the gateway's own host is reported. The
  // text names another site, yet no mismatch is expected: the real target is unknown, and a
  // harmless link through the gateway would be accused as well.
  LinkReport want = expected("https://eur01.safelinks.protection.outlook.com/?data=1", "https");
  want.host = "eur01.safelinks.protection.outlook.com";
  want.rewrittenBy = "Microsoft Defender Safe Links";
  want.text = "www.example.net";
  EXPECT_EQ(inspect(want.url, "www.example.net"), want);

  // The outer gateway reveals an address through a hiding one: that one is the target.
  const std::string hidden = "https://protect-us.mimecast.com/s/abc";
  const LinkReport report = inspect("https://www.google.com/url?q=" + encoded(hidden));
  // The hiding gateway is named too, although it yields no address of its own.
  EXPECT_EQ(report.rewrittenBy, "Google redirect, then Mimecast URL Protect");
  EXPECT_EQ(report.originalURL, hidden);
  EXPECT_EQ(report.host, "protect-us.mimecast.com");
}

TEST(LinkInspectorTests, Findings) {
  // An empty Maybe demands that the finding is absent, so each row also checks that the other
  // findings stay silent.
  struct Case {
    std::string url;
    Maybe text;
    Maybe trackedBy, shortener, ipHost, mismatchedTextHost;
  };
  const std::vector<Case> cases{
      {"https://us1.list-manage.com/track/click?u=1", "www.example.com", "Mailchimp", {}, {}, {}},
      {"https://u123.ct.sendgrid.net/ls/click?upn=x", "https://example.com", "SendGrid", {}, {}, {}},
      {"https://click.pstmrk.it/3s/x", {}, "Postmark", {}, {}, {}},
      {"https://substack.com/redirect/abc", "www.example.com", "Substack", {}, {}, {}},
      {"https://substack.com/about", "www.example.com", {}, {}, {}, "www.example.com"},
      {"https://bit.ly/abc", "www.example.com", {}, "bit.ly", {}, {}},
      {"https://www.bit.ly/abc", {}, {}, "bit.ly", {}, {}},
      {"https://linktr.ee/someone", {}, {}, "linktr.ee", {}, {}},
      {"http://0x7f.1/", "www.example.com", {}, {}, "127.0.0.1", {}},
      {"http://[::1]:8080/", {}, {}, {}, "::1", {}},
      {"http://2130706433/", {}, {}, {}, "127.0.0.1", {}},
      {"https://login.example.net/", "www.example.com", {}, {}, {}, "www.example.com"},
      {"https://login.example.net/", "Click here", {}, {}, {}, {}},
      {"https://mail.example.com/", "example.com", {}, {}, {}, {}},
      {"https://x.example.net/", "Visit example.org today", {}, {}, {}, {}},
      {"https://x.example.net/", "Visit https://example.org today", {}, {}, {}, "example.org"},
      {"https://x.example.net/", "see www.example.org or www.example.com", {}, {}, {}, {}},
      {"mailto:someone@example.com?subject=hi", "support@example.org", {}, {}, {}, "example.org"},
      {"mailto:someone@example.com", "someone@example.com", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const LinkReport report = inspect(c.url, c.text);
    EXPECT_EQ(report.trackedBy, c.trackedBy) << c.url;
    EXPECT_EQ(report.shortener, c.shortener) << c.url;
    EXPECT_EQ(report.ipHost, c.ipHost) << c.url;
    EXPECT_EQ(report.mismatchedTextHost, c.mismatchedTextHost) << c.url << " " << c.text.value_or("");
    // None of these hosts mixes scripts, so a note here would be a false alarm.
    EXPECT_EQ(report.lookalike, std::nullopt) << c.url;
  }
}

TEST(LinkInspectorTests, HostForms) {
  // Whichever way the link spells it, host holds the readable form and asciiHost the punycode one.
  const LinkReport punycode = inspect("http://xn--bcher-kva.example/", std::nullopt, Source::plainText);
  EXPECT_EQ(punycode.host, "b\u00FCcher.example");
  EXPECT_EQ(punycode.asciiHost, "xn--bcher-kva.example");
  // A letter outside ASCII is not suspicious by itself; this one belongs to the Latin script like
  // its neighbours.
  EXPECT_EQ(punycode.lookalike, std::nullopt);

  const LinkReport unicode = inspect("http://B\u00DCCHER.example/");
  EXPECT_EQ(unicode.host, "b\u00FCcher.example");
  EXPECT_EQ(unicode.asciiHost, "xn--bcher-kva.example");

  const LinkReport ascii = inspect("https://Example.COM/");
  EXPECT_EQ(ascii.host, "example.com");
  // Left empty for a plain ASCII host, where it would only repeat host.
  EXPECT_EQ(ascii.asciiHost, std::nullopt);

  // The scheme is filled in as http, while url stays as written, without one.
  LinkReport bare = expected("www.example.com", "http");
  bare.source = Source::htmlText;
  bare.host = "www.example.com";
  EXPECT_EQ(inspect("www.example.com", std::nullopt, Source::htmlText), bare);
}

TEST(LinkInspectorTests, LookalikeNotes) {
  // Each label is judged alone and the first suspicious one supplies the note, so the fifth row
  // names the first label and not the mixed one after it. Latin beside Chinese characters is
  // accepted, Latin beside Cyrillic is not. A purely Cyrillic label is noted when its letters all
  // pass for Latin ones; the word in the fourth row has letters that do not, and passes. Empty
  // labels are skipped.
  const std::vector<std::pair<std::string, Maybe>> cases{
      {"ex\u0430mple.com", "\u201Cex\u0430mple\u201D mixes Cyrillic and Latin characters"},
      {"abc\u4E2D\u6587.com", std::nullopt},
      {"\u0441\u043E\u0441\u043E.com", "\u201C\u0441\u043E\u0441\u043E\u201D is written in Cyrillic letters that look like Latin ones"},
      {"\u043F\u0440\u0438\u0432\u0435\u0442.com", std::nullopt},
      {"\u0441\u043E\u0441\u043E.ex\u0430mple.com", "\u201C\u0441\u043E\u0441\u043E\u201D is written in Cyrillic letters that look like Latin ones"},
      {"www..ex\u0430mple.com", "\u201Cex\u0430mple\u201D mixes Cyrillic and Latin characters"},
      {"pay\u200Bpal.com", "\u201Cpay\u200Bpal\u201D mixes Latin and invisible characters"},
      {"example.com", std::nullopt},
  };
  for (const auto& [host, note] : cases) EXPECT_EQ(LinkInspector::lookalikeNote(host), note) << host;

  const LinkReport report = inspect("https://ex\u0430mple.com/", "www.example.com");
  EXPECT_EQ(report.lookalike, "\u201Cex\u0430mple\u201D mixes Cyrillic and Latin characters");
  EXPECT_EQ(report.asciiHost, "xn--exmple-4nf.com");
  // The comparison goes by characters, not by looks, so the imitated name in the text still counts
  // as a different site.
  EXPECT_EQ(report.mismatchedTextHost, "www.example.com");
}

TEST(LinkInspectorTests, OpaqueAndUnreadableLinks) {
  LinkReport script = expected("javascript:alert(1)", "javascript");
  script.text = "Open";
  EXPECT_EQ(inspect("javascript:alert(1)", "Open"), script);
  // An empty text is reported as no text, which is why the wanted report leaves that field alone.
  EXPECT_EQ(inspect("tel:+15551234567", ""), expected("tel:+15551234567", "tel"));
  // A reference within the message has neither scheme nor host, and the whole of it stays in url.
  EXPECT_EQ(inspect("#top", ""), expected("#top", ""));
  EXPECT_EQ(inspect("https://", ""), expected("https://", "https"));

  // A web address whose host reads as nothing goes somewhere other than where a text naming
  // a site says; an opaque link names no place at all.
  for (const std::string& url : std::vector<std::string>{"http://xn--/p", "http://" + std::string(1000, '.') + "/",
                                                         "https://xn--.xn--/", "https://?x"}) {
    LinkReport nowhere = expected(url, url.starts_with("https") ? "https" : "http");
    nowhere.text = "http://example.com/";
    nowhere.mismatchedTextHost = "example.com";
    EXPECT_EQ(inspect(url, "http://example.com/"), nowhere) << url;
  }
  EXPECT_EQ(inspect("javascript:alert(1)", "http://example.com/").mismatchedTextHost, std::nullopt);
  // The text names no site, so there is nothing the missing host could contradict.
  EXPECT_EQ(inspect("http://xn--/p", "Open").mismatchedTextHost, std::nullopt);
}

// One inspector remembers what each host decided; a host met again, under another path,
// text or gateway, must be judged exactly as on its own.
TEST(LinkInspectorTests, AnInspectorJudgesEveryLinkAsInspectDoes) {
  // Puts a tracking path of substack.com behind a redirect, so that its host is reached both
  // directly and through a gateway.
  const std::string wrapped = "https://www.google.com/url?q=" + encoded("https://substack.com/redirect/x");
  // The rows would expose a memory that holds too much. The tracker finding for substack.com
  // depends on the path, and the mismatch for login.example.net on the text, so neither may be
  // stored as an answer for the host. Other rows spell one host in two ways, with capitals and a
  // final dot or in punycode and Unicode, and both spellings must lead to the same judgement.
  const std::vector<Raw> links{
      {"https://substack.com/about", "www.example.com", Source::htmlLink},
      {"https://substack.com/redirect/abc", "www.example.com", Source::htmlLink},
      {"https://SUBSTACK.com./about", std::nullopt, Source::plainText},
      {wrapped, "Read", Source::htmlLink},
      {"https://bit.ly/abc", "www.example.com", Source::htmlLink},
      {"https://bit.ly/other", std::nullopt, Source::htmlText},
      {"http://0x7f.1/", "www.example.com", Source::htmlLink},
      {"http://0x7f.1/again", std::nullopt, Source::htmlLink},
      {"https://ex\u0430mple.com/", "www.example.com", Source::htmlLink},
      {"https://ex\u0430mple.com/x", "", Source::htmlLink},
      {"http://xn--bcher-kva.example/", std::nullopt, Source::plainText},
      {"http://B\u00DCCHER.example/", "b\u00FCcher.example", Source::htmlLink},
      {"http://xn--/p", "http://example.com/", Source::htmlLink},
      {"http://xn--/q", "Open", Source::htmlLink},
      {"javascript:alert(1)", "http://example.com/", Source::htmlLink},
      {"https://login.example.net/", "www.example.com", Source::htmlLink},
      {"https://login.example.net/", "Click here", Source::htmlLink},
      {"mailto:someone@example.com", "support@example.org", Source::htmlLink},
  };
  // Declared outside the loop, because a new inspector for each round would have nothing to
  // remember.
  LinkInspector::Inspector inspector;
  // In the second round every host has been met before, so these results also cover the remembered
  // path for hosts that occur only once in the list.
  for (int round = 0; round < 2; ++round)
    for (const Raw& link : links) EXPECT_EQ(inspector.inspect(Raw(link)), LinkInspector::inspect(link)) << link.url;
}

// What an anchor text shows is read as a reader reads it.
TEST(LinkInspectorTests, ShownHostAsTheReaderReadsIt) {
  using Shown = std::optional<LinkInspector::ShownHost>;
  const std::vector<std::pair<std::string, Shown>> cases{
      {"https://bank.example.com/", LinkInspector::ShownHost{"bank.example.com", false}},
      {"https://bank.example.com\u200B/", LinkInspector::ShownHost{"bank.example.com", true}},
      {"https://bank\u2024example\u2024com/", LinkInspector::ShownHost{"bank.example.com", true}},
      {"bank\u3002com", LinkInspector::ShownHost{"bank.com", true}},
      {"bank\uFF0Ecom", LinkInspector::ShownHost{"bank.com", true}},
      {"https://bank\uFF61com", LinkInspector::ShownHost{"bank.com", true}},
      // Host names already read these stops as dots once the text shows one.
      {"www.bank\uFF0Ecom", LinkInspector::ShownHost{"www.bank.com", false}},
      {"www.bank\u0660com", LinkInspector::ShownHost{"www.bank.com", true}},
      {"https://ba\u00ADnk.com", LinkInspector::ShownHost{"bank.com", true}},
      {"https://bank.com\u200E", LinkInspector::ShownHost{"bank.com", true}},
      {"https://ba\u200Dnk\uFE0F.com", LinkInspector::ShownHost{"bank.com", true}},
      {"\uFF48\uFF54\uFF54\uFF50\uFF53\uFF1A\uFF0F\uFF0Fbank\uFF0Ecom", LinkInspector::ShownHost{"bank.com", true}},
      // Letters of another script that look Latin are the existing look-alike rule's.
      {"https://b\u0430nk.com/", LinkInspector::ShownHost{"b\u0430nk.com", true}},
      // Characters that change nothing about the host disguise nothing.
      {"Visit\u00A0https://bank.com/\u00A0\u2764\uFE0F", LinkInspector::ShownHost{"bank.com", false}},
      {"Click\u200Bhere", std::nullopt},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(LinkInspector::shownHostIn(text), shown) << text;
}

TEST(LinkInspectorTests, Tables) {
  EXPECT_EQ(LinkInspector::shortenerCount(), 42u);
  // The counts per service below add up to these 39, so a domain moved from one service to another
  // fails there although the total still holds.
  EXPECT_EQ(LinkInspector::trackerCount(), 39u);
  const std::vector<std::pair<std::string, std::size_t>> services{
      {"Mailchimp", 2}, {"Mandrill", 1}, {"SendGrid", 1}, {"HubSpot", 2}, {"Salesforce Marketing Cloud", 1},
      {"Constant Contact", 2}, {"Campaign Monitor", 4}, {"Klaviyo", 4}, {"MailerLite", 2}, {"SparkPost", 1},
      {"Amazon SES", 1}, {"Mailjet", 1}, {"Brevo", 3}, {"Kit", 2}, {"Postmark", 1}, {"Intercom", 1},
      {"Customer.io", 1}, {"Emarsys", 1}, {"Oracle Eloqua", 2}, {"Marketo", 1}, {"Pardot", 1}, {"Litmus", 1},
      {"iContact", 1}, {"Emma", 1}, {"Mailtrack", 1},
  };
  for (const auto& [name, count] : services) EXPECT_EQ(LinkInspector::trackerDomainCount(name), count) << name;
  std::vector<std::string> names;
  for (const auto& gateway : LinkInspector::gateways()) names.emplace_back(gateway.name);
  // The order is checked as well, and a repeated name means separate entries, so a name does not
  // identify a single gateway.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Microsoft Defender Safe Links", "Microsoft Defender Safe Links", "Proofpoint URL Defense",
                       "Proofpoint URL Defense", "Barracuda Link Protection", "Mimecast URL Protect",
                       "Mimecast URL Protect", "Trellix / FireEye", "Cisco Secure Email", "Google redirect",
                       "Facebook redirect"}));
}

TEST(LinkInspectorTests, Json) {
  const LinkReport plain = inspect("javascript:void(0)", std::nullopt, Source::plainText);
  const auto json = toJson(plain);
  const auto& object = json.as_object();
  // Fields without a value are left out and not written as null, which leaves the four that a
  // report always carries.
  EXPECT_EQ(object.size(), 4u);
  EXPECT_EQ(object.at("url"), "javascript:void(0)");
  EXPECT_EQ(object.at("source"), "plain text");
  EXPECT_EQ(object.at("scheme"), "javascript");
  EXPECT_EQ(object.at("occurrences"), 1);
  EXPECT_EQ(fromJson<LinkReport>(json), plain);
  EXPECT_EQ(toJson(Source::htmlLink), "HTML link");
  EXPECT_EQ(toJson(Source::htmlText), "HTML text");

  // This link already fills nine fields: the four fixed ones, text, host, asciiHost, lookalike and
  // mismatchedTextHost. The five optional ones set by hand below bring the total to 14, so a field
  // missing from the JSON code shows up in the count.
  LinkReport full = inspect("https://ex\u0430mple.com/", "www.example.com");
  full.occurrences = 3;
  full.rewrittenBy = "Google redirect";
  full.originalURL = "https://ex\u0430mple.com/";
  full.trackedBy = "Kit";
  full.shortener = "bit.ly";
  full.ipHost = "127.0.0.1";
  const auto fullJson = toJson(full);
  EXPECT_EQ(fullJson.as_object().size(), 14u);
  // Going through serialised text also proves that the Cyrillic letter and the curly quotes of the
  // note survive writing and parsing.
  EXPECT_EQ(fromJson<LinkReport>(parseJson(serializeJson(fullJson))), full);

  // The source words are matched with their case, so html link is refused.
  EXPECT_THROW(fromJson<LinkReport>(parseJson(R"({"url":"u","source":"html link","scheme":"","occurrences":1})")), JsonError);
  // The scheme may be empty but not absent.
  EXPECT_THROW(fromJson<LinkReport>(parseJson(R"({"url":"u","source":"HTML link","occurrences":1})")), JsonError);
  // A null is accepted for an optional field when reading, although writing leaves such a field
  // out.
  EXPECT_EQ(fromJson<LinkReport>(parseJson(R"({"url":"u","source":"HTML link","scheme":"","text":null,"occurrences":2})")).occurrences, 2);
}

}  // namespace
}  // namespace letterwise
