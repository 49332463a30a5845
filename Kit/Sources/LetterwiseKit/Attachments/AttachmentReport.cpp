#include "LetterwiseKit/Attachments/AttachmentReport.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const AttachmentReport& r) {
  boost::json::object o;
  o["filename"] = r.filename;
  o["declaredType"] = r.declaredType;
  o["size"] = r.size;
  o["inline"] = r.inline_;
  o["detected"] = toJson(r.detected);
  json::putOptional(o, "sha256", r.sha256);
  json::putOptional(o, "hashNote", r.hashNote);
  json::putOptional(o, "macroEvidence", r.macroEvidence);
  o["archiveMembers"] = json::strings(r.archiveMembers);
  o["archiveMembersTruncated"] = r.archiveMembersTruncated;
  o["archiveHasEncryptedMembers"] = r.archiveHasEncryptedMembers;
  return o;
}

template <>
AttachmentReport fromJson<AttachmentReport>(const boost::json::value& v) {
  constexpr std::string_view r = "AttachmentReport";
  const auto& o = json::object(v, r);
  return {json::requireString(o, "filename", r),
          json::requireString(o, "declaredType", r),
          json::requireInt64(o, "size", r),
          json::requireBool(o, "inline", r),
          fromJson<DetectedType>(json::requiredField(o, "detected", r)),
          json::optionalString(o, "sha256", r),
          json::optionalString(o, "hashNote", r),
          json::optionalString(o, "macroEvidence", r),
          json::requireStrings(o, "archiveMembers", r),
          json::requireBool(o, "archiveMembersTruncated", r),
          json::requireBool(o, "archiveHasEncryptedMembers", r)};
}

}  // namespace letterwise
