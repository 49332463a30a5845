#pragma once

// The analysis of one message as the message inspector shows it: who it claims to be from,
// what the receiving servers recorded, the route, attachments, links, structure, headers and
// flags. It crosses from the parse service to the application as JSON, so the field names
// are a wire format.

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Analysis/Flag.hpp"
#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"
#include "LetterwiseKit/Analysis/Headers/ReceivedHeaders.hpp"
#include "LetterwiseKit/Analysis/Headers/StructureOutline.hpp"
#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"
#include "LetterwiseKit/Attachments/AttachmentReport.hpp"
#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

// Who the message claims to come from, and where replies and bounces go.
struct SenderIdentity {
  std::optional<MailAddress> from;
  std::optional<MailAddress> sender;
  std::vector<MailAddress> replyTo;
  std::optional<std::string> returnPath;  // "<>" for an empty one
  std::vector<std::string> notes;         // information, not flags

  friend bool operator==(const SenderIdentity&, const SenderIdentity&) = default;
};

struct AuthenticationReport {
  std::vector<AuthRecord> records;
  std::vector<std::string> receivedSPF;  // unparsed, in header order
  std::optional<bool> topmostAppearsInRoute;

  // The first plain Authentication-Results record: the ARC form and the preserved original
  // say what another server recorded, not the last one that received the message.
  const AuthRecord* topmost() const;

  friend bool operator==(const AuthenticationReport&, const AuthenticationReport&) = default;
};

struct RouteReport {
  struct Origin {
    std::string ip;
    std::int64_t hop = 0;

    friend bool operator==(const Origin&, const Origin&) = default;
  };

  std::vector<Hop> hops;  // hop 1 is the bottom-most Received header
  std::int64_t hopsOmitted = 0;
  std::optional<Origin> originatingIP;  // the first public address from hop 1 upward
  std::optional<std::string> dateHeader;
  std::optional<Date> date;
  std::optional<double> firstHopAfterDate;  // seconds from `date` to the lowest timed hop

  friend bool operator==(const RouteReport&, const RouteReport&) = default;
};

struct MessageAnalysis {
  MailFormat format = MailFormat::eml;
  AnalysisLimits limits;
  bool hasTransportHeaders = false;
  SenderIdentity sender;
  AuthenticationReport authentication;
  RouteReport route;
  std::vector<AttachmentReport> attachments;
  std::vector<LinkReport> links;
  std::int64_t linksOmitted = 0;
  bool linksScanTruncated = false;
  std::optional<std::string> messageID;
  std::optional<std::string> client;
  std::vector<StructureLine> structure;
  bool structureTruncated = false;
  std::vector<MessageEvidence::Header> headers;  // the examined ones
  std::int64_t headersTotal = 0;
  std::vector<Flag> flags;

  bool hasNoRoutingOrAuthentication() const;

  friend bool operator==(const MessageAnalysis&, const MessageAnalysis&) = default;
};

boost::json::value toJson(const SenderIdentity& sender);
boost::json::value toJson(const AuthenticationReport& report);
boost::json::value toJson(const RouteReport::Origin& origin);
boost::json::value toJson(const RouteReport& route);
boost::json::value toJson(const MessageAnalysis& analysis);

template <> SenderIdentity fromJson<SenderIdentity>(const boost::json::value&);
template <> AuthenticationReport fromJson<AuthenticationReport>(const boost::json::value&);
template <> RouteReport::Origin fromJson<RouteReport::Origin>(const boost::json::value&);
template <> RouteReport fromJson<RouteReport>(const boost::json::value&);
template <> MessageAnalysis fromJson<MessageAnalysis>(const boost::json::value&);

}  // namespace letterwise
