#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"

#include <algorithm>
#include <boost/unordered/unordered_flat_map.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/FlagRules.hpp"
#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Analysis/Headers/MSGOutline.hpp"
#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"
#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Analysis/Links/LinkExtractor.hpp"
#include "LetterwiseKit/Analysis/Links/LinkInspector.hpp"
#include "LetterwiseKit/Analysis/Shares.hpp"
#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise::MessageAnalyzer {
namespace {

std::size_t capped(std::size_t count, std::optional<std::int64_t> limit) {
  if (!limit) return count;
  return std::min(count, static_cast<std::size_t>(std::max<std::int64_t>(*limit, 0)));
}

std::string shownDomain(std::string_view domain) {
  return VisibleText::make(Domains::registrable(domain), VisibleText::Strictness::identifier);
}

std::vector<std::string> senderNotes(const SenderIdentity& identity) {
  std::vector<std::string> notes;
  std::optional<std::string> fromDomain;
  if (identity.from) fromDomain = Domains::domainOfAddress(identity.from->email);
  std::optional<std::string> bounceDomain;
  if (identity.returnPath) bounceDomain = Domains::domainOfAddress(*identity.returnPath);

  if (fromDomain && bounceDomain && Domains::registrable(*fromDomain) != Domains::registrable(*bounceDomain)) {
    notes.push_back("Bounces (Return-Path) go to " + shownDomain(*bounceDomain) + ", not the From domain " +
                    shownDomain(*fromDomain) +
                    ". Mailing services normally do this; it is shown for completeness, not flagged.");
  } else if (identity.returnPath == "<>") {
    notes.push_back("The Return-Path is empty (<>), as it is for bounces and automatic replies.");
  }
  if (identity.from && !identity.from->email.empty() && !fromDomain) {
    notes.push_back("The sender address is not an Internet address (" +
                    VisibleText::make(identity.from->email, VisibleText::Strictness::identifier, 80) +
                    ") -- typically an Exchange-internal one -- so its domain cannot be compared.");
  }
  return notes;
}

std::optional<bool> topmostAppearsInRoute(const AuthenticationReport& report, const RouteReport& route) {
  const AuthRecord* topmost = report.topmost();
  if (!topmost || !topmost->authservID || route.hops.empty()) return std::nullopt;
  const std::string server = Domains::registrable(*topmost->authservID);
  for (const auto& hop : route.hops)
    if (hop.by && Domains::registrable(*hop.by) == server) return true;
  return false;
}

bool bodyScanCut(const ParsedMessage& message, std::optional<std::int64_t> maxChars) {
  if (!maxChars) return false;
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(*maxChars, 0));
  if (message.html && message.html->size() > limit) return true;
  // A text of no more bytes than the limit cannot have more characters than it.
  return message.text && message.text->size() > limit && unicode::graphemeCount(*message.text) > limit;
}

// A link's identity: its address and its anchor text, an absent text as an empty one. Two
// findings with the same identity are one link met twice.
using LinkIdentity = std::pair<std::string_view, std::string_view>;

LinkIdentity identityOf(const LinkExtractor::Raw& raw) { return {raw.url, raw.text ? *raw.text : std::string_view()}; }

std::size_t hashOf(const LinkIdentity& identity) {
  const std::size_t url = std::hash<std::string_view>()(identity.first);
  return url ^ (std::hash<std::string_view>()(identity.second) + 0x9e3779b97f4a7c15 + (url << 6) + (url >> 2));
}

// The distinct links among those found, each by the index of its first finding, with its
// place among the kept links (or leftOut past the cap). Hashing a link reads its address and
// text from wherever they lie, a cache miss each. It is the one part of telling repeats apart
// that needs no order, so in a flood of distinct links it is done beforehand on a few
// threads: the analysis of 10 MB of bare addresses took about a sixth longer hashing on one.
class DistinctLinks {
 public:
  static constexpr std::size_t leftOut = static_cast<std::size_t>(-1);

  explicit DistinctLinks(const std::vector<LinkExtractor::Raw>& found)
      : found_(found), hashes_(found.size()), places_(0, Hash{&hashes_}, Equal{&found_}) {
    constexpr std::size_t leastPerThread = 16384;
    Shares::run(found.size(), Shares::threadsFor(found.size(), leastPerThread), [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) hashes_[i] = hashOf(identityOf(found[i]));
    });
    places_.reserve(found.size());
  }
  DistinctLinks(const DistinctLinks&) = delete;
  DistinctLinks& operator=(const DistinctLinks&) = delete;

  // The place of the link found at `found`, and whether it is new: a new link is remembered
  // with leftOut as its place, for the caller to set before meeting the next one.
  std::pair<std::size_t*, bool> meet(std::size_t found) {
    auto [entry, isNew] = places_.try_emplace(found, leftOut);
    return {&entry->second, isNew};
  }

 private:
  struct Hash {
    const std::vector<std::size_t>* hashes;
    std::size_t operator()(std::size_t found) const { return (*hashes)[found]; }
  };
  struct Equal {
    const std::vector<LinkExtractor::Raw>* found;
    bool operator()(std::size_t a, std::size_t b) const { return identityOf((*found)[a]) == identityOf((*found)[b]); }
  };

  const std::vector<LinkExtractor::Raw>& found_;
  std::vector<std::size_t> hashes_;  // of each found link's identity
  boost::unordered_flat_map<std::size_t, std::size_t, Hash, Equal> places_;
};

// The reports of the found links `firsts` names, in that order, each with its repeats. Each
// link is judged on its own, so a flood of them is judged on a few threads at once, each
// remembering its own hosts and writing each report to its own place.
std::vector<LinkReport> inspected(std::vector<LinkExtractor::Raw>& found, const std::vector<std::size_t>& firsts,
                                  const std::vector<std::int64_t>& repeats) {
  constexpr std::size_t leastPerThread = 4096;
  std::vector<LinkReport> reports;
  Shares::grow(reports, firsts.size());
  Shares::run(firsts.size(), Shares::threadsFor(firsts.size(), leastPerThread), [&](std::size_t from, std::size_t to) {
    LinkInspector::Inspector inspector;
    for (std::size_t k = from; k < to; ++k) {
      reports[k] = inspector.inspect(std::move(found[firsts[k]]));
      reports[k].occurrences += repeats[k];
    }
  });
  return reports;
}

// Repeats of a kept link count as occurrences; repeats of one left out at the cap are
// ignored, so each distinct link is omitted once.
void collectLinks(const ParsedMessage& message, const AnalysisLimits& limits, MessageAnalysis& analysis) {
  auto raw = LinkExtractor::extract(message.html, message.text, limits.maxBodyCharactersScanned);
  std::vector<std::size_t> firsts;  // the first finding of each kept link, in the order found
  std::vector<std::int64_t> repeats;
  {
    DistinctLinks seen(raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
      const auto [place, isNew] = seen.meet(i);
      if (!isNew) {
        if (*place != DistinctLinks::leftOut) ++repeats[*place];
        continue;
      }
      if (limits.maxLinks && static_cast<std::int64_t>(firsts.size()) >= *limits.maxLinks) {
        ++analysis.linksOmitted;
        continue;
      }
      *place = firsts.size();
      firsts.push_back(i);
      repeats.push_back(0);
    }
  }
  analysis.links = inspected(raw, firsts, repeats);
}

StructureOutline outline(ByteView source, MailFormat format, std::optional<std::int64_t> maxLines) {
  switch (format) {
    case MailFormat::msg:
    case MailFormat::oft:
      return MSGOutline::lines(source, maxLines);
    case MailFormat::tnef:
      return {};
    case MailFormat::eml:
    case MailFormat::emlx:
    case MailFormat::mht:
      return MIMESkeleton::lines(source, maxLines);
  }
  return {};
}

}  // namespace

ReadableMessage::Prepared source(ByteView file, MailFormat format) {
  if (isCompoundFile(format) || format == MailFormat::tnef) return ReadableMessage::Prepared(file);
  // The message as the engines read it; a file that holds none has no outline.
  try {
    return ReadableMessage::internetMessage(file, format);
  } catch (const MailParseError&) {
    return {};
  }
}

SenderIdentity sender(const ParsedMessage& message, const MessageEvidence& evidence, const HeaderLookup& values) {
  SenderIdentity identity;
  identity.from = message.from;
  identity.sender = message.sender;
  identity.replyTo = evidence.replyTo;
  if (auto returnPath = values.first("return-path")) {
    auto address = HeaderText::angleAddress(*returnPath);
    identity.returnPath = address.empty() ? "<>" : address;
  }
  identity.notes = senderNotes(identity);
  if (values.values("from").size() > 1) {
    // Only one From is shown above; the others are said here, every address of every field.
    std::string note = "The message has " + std::to_string(values.values("from").size()) +
                       " From fields; the one shown above is the last. Every From address: ";
    const std::vector<MailAddress> every = everyFromAddress(values);
    for (std::size_t i = 0; i < every.size(); ++i) {
      if (i > 0) note += ", ";
      if (every[i].name) note += VisibleText::name(*every[i].name, 80) + " ";
      note += "<" + VisibleText::make(every[i].email, VisibleText::Strictness::identifier, 80) + ">";
    }
    identity.notes.push_back(note + ".");
  }
  return identity;
}

RouteReport route(const HeaderLookup& values, std::optional<Date> fallbackDate, const AnalysisLimits& limits) {
  RouteReport report;
  const auto received = values.values("received");
  const std::size_t kept = capped(received.size(), limits.maxReceivedHops);
  report.hopsOmitted = static_cast<std::int64_t>(received.size() - kept);

  // The topmost headers are the latest; hop 1 is the bottom-most one kept.
  report.hops.reserve(kept);
  for (std::size_t i = kept; i-- > 0;) {
    const auto parsed = ReceivedParser::parse(received[i]);
    Hop hop;
    hop.number = static_cast<std::int64_t>(report.hops.size()) + 1;
    hop.from = parsed.from;
    hop.by = parsed.by;
    hop.with = parsed.with;
    hop.ip = parsed.ip;
    if (parsed.ip) hop.ipKind = IPAddress::classify(*parsed.ip);
    hop.timestamp = parsed.date;
    hop.rawTimestamp = parsed.rawDate;
    if (!report.hops.empty() && report.hops.back().timestamp && hop.timestamp)
      hop.delay = hop.timestamp->secondsSince1970 - report.hops.back().timestamp->secondsSince1970;
    report.hops.push_back(std::move(hop));
  }

  if (auto dateHeader = values.first("date")) report.dateHeader = std::string(*dateHeader);
  for (const auto& hop : report.hops) {
    if (hop.ipKind == IPAddress::Kind::publicAddress && hop.ip) {
      report.originatingIP = RouteReport::Origin{*hop.ip, hop.number};
      break;
    }
  }
  std::optional<Date> parsedDate;
  if (report.dateHeader) parsedDate = MailDate::parse(*report.dateHeader);
  report.date = parsedDate ? parsedDate : fallbackDate;
  if (report.date) {
    for (const auto& hop : report.hops) {
      if (!hop.timestamp) continue;
      report.firstHopAfterDate = hop.timestamp->secondsSince1970 - report.date->secondsSince1970;
      break;
    }
  }
  return report;
}

std::optional<MessageAnalysis> analyze(const ParsedMessage& message, std::optional<ByteView> source,
                                       MailFormat format, const AnalysisLimits& limits) {
  if (!message.evidence) return std::nullopt;
  const MessageEvidence& evidence = *message.evidence;
  const HeaderLookup values(evidence.headers, limits.maxHeaders);

  MessageAnalysis analysis;
  analysis.format = format;
  analysis.limits = limits;
  analysis.headersTotal = static_cast<std::int64_t>(evidence.headers.size());
  analysis.hasTransportHeaders = analysis.headersTotal != 0;
  analysis.headers.assign(values.examined().begin(), values.examined().end());
  analysis.sender = sender(message, evidence, values);
  for (auto spf : values.values("received-spf")) analysis.authentication.receivedSPF.emplace_back(spf);
  analysis.authentication.dkimSignatures = static_cast<std::int64_t>(values.values("dkim-signature").size());
  analysis.route = route(values, message.date, limits);

  if (evidence.messageId) {
    analysis.messageID = evidence.messageId;
  } else if (auto id = values.first("message-id")) {
    analysis.messageID = std::string(*id);
  }
  for (std::string_view name : {"x-mailer", "user-agent", "x-mimeole"}) {
    if (auto client = values.first(name)) {
      analysis.client = std::string(*client);
      break;
    }
  }

  // The index points into the examined headers, which is what the analysis keeps.
  const auto examined = values.examined();
  for (std::size_t i = 0; i < examined.size(); ++i) {
    const auto& names = AuthenticationParser::headerNames;
    if (std::find(names.begin(), names.end(), values.lowerKey(i)) == names.end()) continue;
    analysis.authentication.records.push_back(
        AuthenticationParser::parse(examined[i].key, examined[i].value, static_cast<std::int64_t>(i)));
  }
  analysis.authentication.topmostAppearsInRoute = topmostAppearsInRoute(analysis.authentication, analysis.route);

  const bool fullHashingHint = limits != AnalysisLimits::full;
  analysis.attachments.reserve(evidence.attachments.size());
  for (std::size_t i = 0; i < evidence.attachments.size(); ++i) {
    const bool hash = !limits.maxAttachmentsHashed || static_cast<std::int64_t>(i) < *limits.maxAttachmentsHashed;
    analysis.attachments.push_back(AttachmentInspector::inspect(evidence.attachments[i], hash,
                                                                limits.maxBytesHashedPerAttachment, fullHashingHint));
  }

  collectLinks(message, limits, analysis);
  analysis.linksScanTruncated = bodyScanCut(message, limits.maxBodyCharactersScanned);

  if (source) {
    auto structure = outline(*source, format, limits.maxStructureLines);
    analysis.structure = std::move(structure.lines);
    analysis.structureTruncated = structure.truncated;
  }

  analysis.flags = flags(analysis, message, values);
  return analysis;
}

}  // namespace letterwise::MessageAnalyzer
