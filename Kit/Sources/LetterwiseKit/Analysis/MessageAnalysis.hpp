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
#include "LetterwiseKit/Json/JsonFieldList.hpp"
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
  std::int64_t dkimSignatures = 0;  // DKIM-Signature fields, recorded and never verified here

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

// The attachments a copy of an analysis cut to its listed ones stands for beyond its list: a
// window is sent only the reports it can show, and counts the rest in its notes.
struct AttachmentsLeftOut {
  std::int64_t count = 0;
  std::int64_t inlineCount = 0;  // of `count`

  friend bool operator==(const AttachmentsLeftOut&, const AttachmentsLeftOut&) = default;
};

struct MessageAnalysis {
  MailFormat format = MailFormat::eml;
  AnalysisLimits limits;
  bool hasTransportHeaders = false;
  SenderIdentity sender;
  AuthenticationReport authentication;
  RouteReport route;
  std::vector<AttachmentReport> attachments;
  std::optional<AttachmentsLeftOut> attachmentsLeftOut;  // only in a cut copy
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
  // Every attachment found, and the inline ones among them, those a cut copy leaves out too.
  std::int64_t attachmentCount() const;
  std::int64_t inlineAttachmentCount() const;

  friend bool operator==(const MessageAnalysis&, const MessageAnalysis&) = default;
};

template <>
struct JsonFieldList<SenderIdentity> {
  using R = SenderIdentity;
  static constexpr std::string_view name = "SenderIdentity";
  static constexpr auto fields = std::tuple{
      jsonField("from", &R::from),
      jsonField("sender", &R::sender),
      jsonField("replyTo", &R::replyTo),
      jsonField("returnPath", &R::returnPath),
      jsonField("notes", &R::notes),
  };
};

template <>
struct JsonFieldList<AuthenticationReport> {
  using R = AuthenticationReport;
  static constexpr std::string_view name = "AuthenticationReport";
  static constexpr auto fields = std::tuple{
      jsonField("records", &R::records),
      jsonField("receivedSPF", &R::receivedSPF),
      jsonField("topmostAppearsInRoute", &R::topmostAppearsInRoute),
      jsonField("dkimSignatures", &R::dkimSignatures),
  };
};

template <>
struct JsonFieldList<RouteReport::Origin> {
  using R = RouteReport::Origin;
  static constexpr std::string_view name = "RouteReport.originatingIP";
  static constexpr auto fields = std::tuple{jsonField("ip", &R::ip), jsonField("hop", &R::hop)};
};

template <>
struct JsonFieldList<RouteReport> {
  using R = RouteReport;
  static constexpr std::string_view name = "RouteReport";
  static constexpr auto fields = std::tuple{
      jsonField("hops", &R::hops),
      jsonField("hopsOmitted", &R::hopsOmitted),
      jsonField("originatingIP", &R::originatingIP),
      jsonField("dateHeader", &R::dateHeader),
      jsonField("date", &R::date),
      jsonField("firstHopAfterDate", &R::firstHopAfterDate),
  };
};

template <>
struct JsonFieldList<AttachmentsLeftOut> {
  using R = AttachmentsLeftOut;
  static constexpr std::string_view name = "AttachmentsLeftOut";
  static constexpr auto fields = std::tuple{
      jsonField("count", &R::count),
      jsonField("inlineCount", &R::inlineCount),
  };
};

template <>
struct JsonFieldList<MessageAnalysis> {
  using R = MessageAnalysis;
  static constexpr std::string_view name = "MessageAnalysis";
  static constexpr auto fields = std::tuple{
      jsonField("format", &R::format),
      jsonField("limits", &R::limits),
      jsonField("hasTransportHeaders", &R::hasTransportHeaders),
      jsonField("sender", &R::sender),
      jsonField("authentication", &R::authentication),
      jsonField("route", &R::route),
      jsonField("attachments", &R::attachments),
      jsonField("attachmentsLeftOut", &R::attachmentsLeftOut),
      jsonField("links", &R::links),
      jsonField("linksOmitted", &R::linksOmitted),
      jsonField("linksScanTruncated", &R::linksScanTruncated),
      jsonField("messageID", &R::messageID),
      jsonField("client", &R::client),
      jsonField("structure", &R::structure),
      jsonField("structureTruncated", &R::structureTruncated),
      jsonField("headers", &R::headers),
      jsonField("headersTotal", &R::headersTotal),
      jsonField("flags", &R::flags),
  };
};

boost::json::value toJson(const SenderIdentity& sender);
boost::json::value toJson(const AuthenticationReport& report);
boost::json::value toJson(const RouteReport::Origin& origin);
boost::json::value toJson(const RouteReport& route);
boost::json::value toJson(const AttachmentsLeftOut& leftOut);
boost::json::value toJson(const MessageAnalysis& analysis);

template <> SenderIdentity fromJson<SenderIdentity>(const boost::json::value&);
template <> AuthenticationReport fromJson<AuthenticationReport>(const boost::json::value&);
template <> RouteReport::Origin fromJson<RouteReport::Origin>(const boost::json::value&);
template <> RouteReport fromJson<RouteReport>(const boost::json::value&);
template <> AttachmentsLeftOut fromJson<AttachmentsLeftOut>(const boost::json::value&);
template <> MessageAnalysis fromJson<MessageAnalysis>(const boost::json::value&);

}  // namespace letterwise
