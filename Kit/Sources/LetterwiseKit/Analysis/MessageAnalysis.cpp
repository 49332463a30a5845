#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

const AuthRecord* AuthenticationReport::topmost() const {
  for (const auto& record : records)
    if (record.isPlainAuthenticationResults()) return &record;
  return nullptr;
}

bool MessageAnalysis::hasNoRoutingOrAuthentication() const {
  return route.hops.empty() && route.hopsOmitted == 0 && authentication.records.empty() &&
         authentication.receivedSPF.empty();
}

boost::json::value toJson(const SenderIdentity& s) {
  boost::json::object o;
  json::putOptionalRecord(o, "from", s.from);
  json::putOptionalRecord(o, "sender", s.sender);
  o["replyTo"] = json::list(s.replyTo);
  json::putOptional(o, "returnPath", s.returnPath);
  o["notes"] = json::strings(s.notes);
  return o;
}

template <>
SenderIdentity fromJson<SenderIdentity>(const boost::json::value& v) {
  constexpr std::string_view r = "SenderIdentity";
  const auto& o = json::object(v, r);
  return {json::optionalRecord<MailAddress>(o, "from"), json::optionalRecord<MailAddress>(o, "sender"),
          json::requireList<MailAddress>(o, "replyTo", r), json::optionalString(o, "returnPath", r),
          json::requireStrings(o, "notes", r)};
}

boost::json::value toJson(const AuthenticationReport& a) {
  boost::json::object o;
  o["records"] = json::list(a.records);
  o["receivedSPF"] = json::strings(a.receivedSPF);
  json::putOptional(o, "topmostAppearsInRoute", a.topmostAppearsInRoute);
  return o;
}

template <>
AuthenticationReport fromJson<AuthenticationReport>(const boost::json::value& v) {
  constexpr std::string_view r = "AuthenticationReport";
  const auto& o = json::object(v, r);
  return {json::requireList<AuthRecord>(o, "records", r), json::requireStrings(o, "receivedSPF", r),
          json::optionalBool(o, "topmostAppearsInRoute", r)};
}

boost::json::value toJson(const RouteReport::Origin& origin) {
  boost::json::object o;
  o["ip"] = origin.ip;
  o["hop"] = origin.hop;
  return o;
}

template <>
RouteReport::Origin fromJson<RouteReport::Origin>(const boost::json::value& v) {
  constexpr std::string_view r = "RouteReport.originatingIP";
  const auto& o = json::object(v, r);
  return {json::requireString(o, "ip", r), json::requireInt64(o, "hop", r)};
}

boost::json::value toJson(const RouteReport& route) {
  boost::json::object o;
  o["hops"] = json::list(route.hops);
  o["hopsOmitted"] = route.hopsOmitted;
  json::putOptionalRecord(o, "originatingIP", route.originatingIP);
  json::putOptional(o, "dateHeader", route.dateHeader);
  json::putOptionalDate(o, "date", route.date);
  json::putOptional(o, "firstHopAfterDate", route.firstHopAfterDate);
  return o;
}

template <>
RouteReport fromJson<RouteReport>(const boost::json::value& v) {
  constexpr std::string_view r = "RouteReport";
  const auto& o = json::object(v, r);
  return {json::requireList<Hop>(o, "hops", r),
          json::requireInt64(o, "hopsOmitted", r),
          json::optionalRecord<RouteReport::Origin>(o, "originatingIP"),
          json::optionalString(o, "dateHeader", r),
          json::optionalDate(o, "date", r),
          json::optionalNumber(o, "firstHopAfterDate", r)};
}

boost::json::value toJson(const MessageAnalysis& a) {
  boost::json::object o;
  o["format"] = json::enumValue(a.format);
  o["limits"] = toJson(a.limits);
  o["hasTransportHeaders"] = a.hasTransportHeaders;
  o["sender"] = toJson(a.sender);
  o["authentication"] = toJson(a.authentication);
  o["route"] = toJson(a.route);
  o["attachments"] = json::list(a.attachments);
  o["links"] = json::list(a.links);
  o["linksOmitted"] = a.linksOmitted;
  o["linksScanTruncated"] = a.linksScanTruncated;
  json::putOptional(o, "messageID", a.messageID);
  json::putOptional(o, "client", a.client);
  o["structure"] = json::list(a.structure);
  o["structureTruncated"] = a.structureTruncated;
  o["headers"] = json::list(a.headers);
  o["headersTotal"] = a.headersTotal;
  o["flags"] = json::list(a.flags);
  return o;
}

template <>
MessageAnalysis fromJson<MessageAnalysis>(const boost::json::value& v) {
  constexpr std::string_view r = "MessageAnalysis";
  const auto& o = json::object(v, r);
  MessageAnalysis a;
  a.format = json::requireEnum<MailFormat>(o, "format", r);
  a.limits = fromJson<AnalysisLimits>(json::requiredField(o, "limits", r));
  a.hasTransportHeaders = json::requireBool(o, "hasTransportHeaders", r);
  a.sender = fromJson<SenderIdentity>(json::requiredField(o, "sender", r));
  a.authentication = fromJson<AuthenticationReport>(json::requiredField(o, "authentication", r));
  a.route = fromJson<RouteReport>(json::requiredField(o, "route", r));
  a.attachments = json::requireList<AttachmentReport>(o, "attachments", r);
  a.links = json::requireList<LinkReport>(o, "links", r);
  a.linksOmitted = json::requireInt64(o, "linksOmitted", r);
  a.linksScanTruncated = json::requireBool(o, "linksScanTruncated", r);
  a.messageID = json::optionalString(o, "messageID", r);
  a.client = json::optionalString(o, "client", r);
  a.structure = json::requireList<StructureLine>(o, "structure", r);
  a.structureTruncated = json::requireBool(o, "structureTruncated", r);
  a.headers = json::requireList<MessageEvidence::Header>(o, "headers", r);
  a.headersTotal = json::requireInt64(o, "headersTotal", r);
  a.flags = json::requireList<Flag>(o, "flags", r);
  return a;
}

}  // namespace letterwise
