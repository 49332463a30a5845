/*
 * Answers the questions an analysis can settle from its own fields and converts its parts to and
 * from JSON. The conversions leave the work to the shared field reader and writer, driven by the
 * JsonFieldList specialisations in the header, so a member missing from its list does not cross
 * between processes.
 */
#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

// The result points into `records`, so it holds only until that vector changes or is destroyed;
// null means there is no plain record.
const AuthRecord* AuthenticationReport::topmost() const {
  for (const auto& record : records)
    if (record.isPlainAuthenticationResults()) return &record;
  return nullptr;
}

// hopsOmitted is checked as well because a hop limit of zero leaves `hops` empty even though the
// message has Received headers.
bool MessageAnalysis::hasNoRoutingOrAuthentication() const {
  return route.hops.empty() && route.hopsOmitted == 0 && authentication.records.empty() &&
         authentication.receivedSPF.empty() && authentication.dkimSignatures == 0;
}

boost::json::value toJson(const SenderIdentity& s) { return json::writeFields(s); }

template <>
SenderIdentity fromJson<SenderIdentity>(const boost::json::value& v) {
  return json::readFields<SenderIdentity>(v);
}

boost::json::value toJson(const AuthenticationReport& a) { return json::writeFields(a); }

template <>
AuthenticationReport fromJson<AuthenticationReport>(const boost::json::value& v) {
  return json::readFields<AuthenticationReport>(v);
}

boost::json::value toJson(const RouteReport::Origin& origin) { return json::writeFields(origin); }

template <>
RouteReport::Origin fromJson<RouteReport::Origin>(const boost::json::value& v) {
  return json::readFields<RouteReport::Origin>(v);
}

boost::json::value toJson(const RouteReport& route) { return json::writeFields(route); }

template <>
RouteReport fromJson<RouteReport>(const boost::json::value& v) {
  return json::readFields<RouteReport>(v);
}

// With 3 reports listed and 5 left out, the count is 8; an uncut analysis adds nothing.
std::int64_t MessageAnalysis::attachmentCount() const {
  return static_cast<std::int64_t>(attachments.size()) + (attachmentsLeftOut ? attachmentsLeftOut->count : 0);
}

// Starts from the left-out inline ones, which are not in the list, so none is counted twice.
std::int64_t MessageAnalysis::inlineAttachmentCount() const {
  std::int64_t count = attachmentsLeftOut ? attachmentsLeftOut->inlineCount : 0;
  for (const auto& attachment : attachments)
    if (attachment.inline_) ++count;
  return count;
}

boost::json::value toJson(const AttachmentsLeftOut& leftOut) { return json::writeFields(leftOut); }

template <>
AttachmentsLeftOut fromJson<AttachmentsLeftOut>(const boost::json::value& v) {
  return json::readFields<AttachmentsLeftOut>(v);
}

boost::json::value toJson(const MessageAnalysis& a) { return json::writeFields(a); }

template <>
MessageAnalysis fromJson<MessageAnalysis>(const boost::json::value& v) {
  return json::readFields<MessageAnalysis>(v);
}

}  // namespace letterwise
