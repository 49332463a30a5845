/*
 * Turns a found link into a LinkReport by peeling redirect gateways off the address, deriving
 * facts from the host that remains, and comparing that host with the one the link's text shows.
 * Both inspect functions run peelGateways first, then factsOf, then judged, which alone fills the
 * report. Facts depend on nothing but the host, so Inspector keeps them in hosts_ and reuses them
 * for later links to the same host, while the free function derives them anew. A missing host
 * travels as a default HostFacts, whose empty host judged treats as unreadable.
 */
#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/Links/DomainMentions.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Analysis/Links/LinkTables.hpp"
#include "LetterwiseKit/Analysis/Links/ReaderForm.hpp"
#include "LetterwiseKit/Analysis/Links/Script.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::LinkInspector {
namespace {

// Gateways wrapped in gateways are peeled this far; a deeper one is judged as the target.
constexpr int maxGateways = 3;
// Mentions looked at in an anchor text of several words.
constexpr std::int64_t maxShownMentions = 20;

// Matches whole labels only. For the suffix "example.com", "a.example.com" passes because the byte
// at 13 - 11 - 1 = 1 is a dot, while "badexample.com" fails on the "d" at index 2. The strict size
// test keeps that index from wrapping below zero.
bool matchesSuffix(std::string_view host, std::string_view suffix) {
  return host == suffix || (host.size() > suffix.size() && host.ends_with(suffix) &&
                            host[host.size() - suffix.size() - 1] == '.');
}

const std::string* queryValue(const ParsedURL& url, std::string_view key) {
  const auto found = url.query.find(key);
  return found == url.query.end() ? nullptr : &found->second;
}

// The newer URL Defense form carries the address verbatim in its path.
std::optional<std::string> embeddedOriginal(std::string_view address) {
  const std::size_t open = address.find("/v3/__");
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t start = open + 6;
  const std::size_t close = address.find("__;", start);
  if (close == std::string_view::npos) return std::nullopt;
  std::string candidate(address.substr(start, close - start));
  const ParsedURL inner = parse(candidate);
  // A "*" marks characters the gateway replaced; such an address cannot be trusted as read.
  if (!inner.host || inner.host->find('*') != std::string::npos) return std::nullopt;
  return candidate;
}

// The classic URL Defense form writes "%" as "-" and "/" as "_".
std::string encodedOriginal(std::string value) {
  std::replace(value.begin(), value.end(), '-', '%');
  std::replace(value.begin(), value.end(), '_', '/');
  return removingPercentEncoding(value).value_or(value);
}

// An empty result means the gateway was recognised but its target could not be read, which differs
// from unwrapParsed finding no gateway; callers still record the gateway's name.
std::optional<std::string> originalOf(const Gateway& gateway, const ParsedURL& url, std::string_view address) {
  switch (gateway.wrapping) {
    case Wrapping::embeddedPath: return embeddedOriginal(address);
    case Wrapping::encodedParameter:
      if (const std::string* value = queryValue(url, gateway.parameter)) return encodedOriginal(*value);
      return std::nullopt;
    case Wrapping::searchRedirect:
      if (const std::string* value = queryValue(url, gateway.parameter)) return *value;
      if (const std::string* value = queryValue(url, "url")) return *value;
      return std::nullopt;
    case Wrapping::parameter:
      if (const std::string* value = queryValue(url, gateway.parameter)) return *value;
      return std::nullopt;
    case Wrapping::hidden: return std::nullopt;
  }
  return std::nullopt;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool containsWhiteSpace(std::string_view text) {
  const std::u32string codePoints = utf8ToCodePoints(text);
  return std::any_of(codePoints.begin(), codePoints.end(), unicode::isWhiteSpaceOrNewline);
}

bool showsDestination(const Domains::Mention& mention) {
  return startsWithIgnoringAsciiCase(mention.text, "http://") || startsWithIgnoringAsciiCase(mention.text, "https://") ||
         startsWithIgnoringAsciiCase(mention.text, "www.");
}

bool hasAuthority(std::string_view scheme) { return scheme == "http" || scheme == "https" || scheme == "ftp"; }

// textDisguised is only ever raised here, so an undisguised mismatch leaves it as it was.
void setMismatch(LinkReport& report, LinkInspector::ShownHost shown) {
  report.mismatchedTextHost = std::move(shown.host);
  if (shown.disguised) report.textDisguised = true;
}

std::optional<Unwrapped> unwrapParsed(const ParsedURL& url, std::string_view address) {
  if (!url.host) return std::nullopt;
  // The first entry that fits wins, so the order of gateways() matters where suffixes overlap. A
  // search host counts as a gateway only on paths beginning with "/url"; on other paths the loop
  // goes on to later entries.
  for (const Gateway& gateway : gateways()) {
    if (!matchesSuffix(*url.host, gateway.suffix)) continue;
    if (gateway.wrapping == Wrapping::searchRedirect && !url.path.starts_with("/url")) continue;
    return Unwrapped{std::string(gateway.name), originalOf(gateway, url, address)};
  }
  return std::nullopt;
}

struct Unwrapping {
  ParsedURL parsedTarget;  // read once: every link is read, and most lead where they say
  std::optional<std::string> rewrittenBy;
  std::optional<std::string> originalURL;
};

// For gateway A wrapping gateway B wrapping x, rewrittenBy reads "A, then B", outermost first, and
// originalURL is x. If B hides its target, both names are still recorded, but originalURL and
// parsedTarget stay at B's own address.
Unwrapping peelGateways(std::string_view url) {
  Unwrapping result{parse(url), std::nullopt, std::nullopt};
  std::string_view target = url;
  for (int depth = 0; depth < maxGateways; ++depth) {
    auto step = unwrapParsed(result.parsedTarget, target);
    if (!step) break;
    result.rewrittenBy = result.rewrittenBy ? *result.rewrittenBy + ", then " + step->gateway : step->gateway;
    if (!step->original || step->original->empty()) break;
    // target must view the string now owned by the result, since step dies with this iteration.
    // emplace destroys the string target viewed before, which is fine because step->original is a
    // copy of its own.
    target = result.originalURL.emplace(std::move(*step->original));
    result.parsedTarget = parse(target);
  }
  return result;
}

}  // namespace

std::optional<Unwrapped> unwrap(std::string_view address) { return unwrapParsed(parse(address), address); }

// Expects the Unicode form of a host: a label in its "xn--" form is plain ASCII and would be
// skipped. Labels are read left to right and the first one that earns a note decides.
std::optional<std::string> lookalikeNote(std::string_view host) {
  for (std::string_view label : splitKeepingEmpty(host, '.')) {
    if (label.empty() || isAscii(label)) continue;
    const std::set<Script> scripts = Script::scripts(label);
    if (scripts.size() > 1 && Script::isMixed(label)) {
      std::vector<std::string> names;
      for (const Script& script : scripts) names.push_back(script.name());
      // Sorting by name keeps the wording independent of how the set orders scripts.
      std::sort(names.begin(), names.end());
      std::string joined;
      for (const std::string& name : names) joined += (joined.empty() ? "" : " and ") + name;
      return "\u201C" + std::string(label) + "\u201D mixes " + joined + " characters";
    }
    if (Script::isWholeScriptLookalike(label))
      return "\u201C" + std::string(label) + "\u201D is written in " + scripts.begin()->name() +
             " letters that look like Latin ones";
  }
  return std::nullopt;
}

namespace {

std::optional<std::string> hostShownBy(std::string_view text) {
  const std::string t = unicode::trimWhiteSpaceAndNewlines(text);
  if (!containsWhiteSpace(t))
    if (auto mention = Domains::mentionFromToken(t)) return mention->host;
  std::vector<Domains::Mention> shown = Domains::mentions(t, maxShownMentions);
  std::erase_if(shown, [](const Domains::Mention& m) { return !showsDestination(m); });
  if (shown.empty()) return std::nullopt;
  const std::string organisation = Domains::registrable(shown.front().host);
  const bool oneOrganisation = std::all_of(shown.begin(), shown.end(), [&](const Domains::Mention& m) {
    return Domains::registrable(m.host) == organisation;
  });
  if (!oneOrganisation) return std::nullopt;
  return shown.front().host;
}

}  // namespace

std::optional<ShownHost> shownHostIn(std::string_view anchorText) {
  const std::string read = Domains::readerForm(anchorText);
  std::optional<std::string> host = hostShownBy(read);
  if (!host) return std::nullopt;
  // Disguised means that the text as written yields another host, or none, compared with its
  // reader form, or that the host itself earns a lookalike note. Unchanged text skips the second
  // search.
  const bool disguised =
      (read != anchorText && hostShownBy(anchorText) != host) || lookalikeNote(Domains::unicodeForm(*host)).has_value();
  return ShownHost{std::move(*host), disguised};
}

// True for an empty host as well as for one made of dots alone, since all_of holds on an empty
// range.
bool isUnreadableHost(std::string_view host) {
  return std::all_of(host.begin(), host.end(), [](char c) { return c == '.'; });
}

HostFacts factsOf(const std::string& rawHost) {
  HostFacts facts;
  facts.host = Domains::unicodeForm(rawHost);
  if (isUnreadableHost(facts.host)) return facts;
  if (std::string ascii = Domains::asciiForm(facts.host); ascii != facts.host) facts.asciiHost = std::move(ascii);
  // An IP address has no registrable domain, so the organisation, shortener, tracker and lookalike
  // facts keep their defaults.
  if (auto ip = IPAddress::parseHost(rawHost)) {
    facts.ipHost = std::move(*ip);
    return facts;
  }
  facts.organisation = Domains::registrable(rawHost);
  facts.shortener = isShortener(rawHost) || isShortener(facts.organisation);
  facts.trackerName = trackerName(facts.organisation);
  facts.trackerPath = trackerPath(facts.organisation);
  facts.lookalike = lookalikeNote(facts.host);
  return facts;
}

namespace {

// Each early return leaves the later fields unset, so the order of the checks decides what a
// report can hold. The link is consumed: its address and text are moved into the report.
LinkReport judged(LinkExtractor::Raw&& raw, const Unwrapping& unwrapped, const HostFacts& facts) {
  LinkReport report;
  report.url = std::move(raw.url);
  report.source = raw.source;
  if (raw.text && !raw.text->empty()) report.text = std::move(raw.text);
  report.rewrittenBy = unwrapped.rewrittenBy;
  report.originalURL = unwrapped.originalURL;

  const ParsedURL& target = unwrapped.parsedTarget;
  report.scheme = target.scheme;
  // Links without a host, such as "mailto:" ones, end here too; hasAuthority keeps their text from
  // being reported as a mismatch.
  if (isUnreadableHost(facts.host)) {
    // An address of the web whose host reads as nothing still goes somewhere other than
    // where a text naming a site says.
    if (report.text && hasAuthority(target.scheme))
      if (auto shown = shownHostIn(*report.text)) setMismatch(report, std::move(*shown));
    return report;
  }

  report.host = facts.host;
  report.asciiHost = facts.asciiHost;

  // A gateway that hides the address leaves only its own host to show.
  if (report.rewrittenBy && !report.originalURL) return report;

  if (facts.ipHost) {
    report.ipHost = facts.ipHost;
    return report;
  }

  const std::string& organisation = facts.organisation;
  if (facts.shortener) report.shortener = organisation;
  if (facts.trackerName) report.trackedBy = std::string(*facts.trackerName);
  // Runs after the general tracker name so that a match on the path replaces it.
  if (facts.trackerPath && target.path.starts_with(facts.trackerPath->path))
    report.trackedBy = std::string(facts.trackerPath->name);
  report.lookalike = facts.lookalike;

  if (report.text && !report.trackedBy && !report.shortener) {
    auto shown = shownHostIn(*report.text);
    if (shown && Domains::registrable(shown->host) != organisation) setMismatch(report, std::move(*shown));
  }
  return report;
}

}  // namespace

LinkReport inspect(const LinkExtractor::Raw& raw) {
  const Unwrapping unwrapped = peelGateways(raw.url);
  const auto& host = unwrapped.parsedTarget.host;
  return judged(LinkExtractor::Raw(raw), unwrapped, host ? factsOf(*host) : HostFacts());
}

LinkReport Inspector::inspect(LinkExtractor::Raw&& raw) {
  const Unwrapping unwrapped = peelGateways(raw.url);
  const auto& host = unwrapped.parsedTarget.host;
  if (!host) return judged(std::move(raw), unwrapped, HostFacts());
  if (auto known = hosts_.find(*host); known != hosts_.end()) return judged(std::move(raw), unwrapped, known->second);
  // Once the limit is reached, new hosts are judged without being stored and nothing is evicted,
  // so the memory stays bounded and the reports stay the same.
  if (hosts_.size() >= maxHostsRemembered) return judged(std::move(raw), unwrapped, factsOf(*host));
  const HostFacts& facts = hosts_.emplace(*host, factsOf(*host)).first->second;
  return judged(std::move(raw), unwrapped, facts);
}

}  // namespace letterwise::LinkInspector
