#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Attachments/DetectedType.hpp"
#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"

namespace letterwise {

// What one attachment really is, its digest, macro evidence and archive members.
struct AttachmentReport {
  std::string filename;      // as the message gives it
  std::string declaredType;  // as the message gives it
  std::int64_t size = 0;     // content bytes actually present
  bool inline_ = false;      // "inline" in JSON
  DetectedType detected;
  std::optional<std::string> sha256;         // 64 lowercase hex digits of the whole content
  std::optional<std::string> hashNote;       // why there is no digest
  std::optional<std::string> macroEvidence;  // a sentence fragment, e.g. "contains a VBA macro storage"
  std::vector<std::string> archiveMembers;   // the first names of a ZIP archive, at most 200
  bool archiveMembersTruncated = false;      // the archive holds more than archiveMembers shows
  bool archiveHasEncryptedMembers = false;   // among all entries listed, not only those shown

  friend bool operator==(const AttachmentReport&, const AttachmentReport&) = default;
};

template <>
struct JsonFieldList<AttachmentReport> {
  using R = AttachmentReport;
  static constexpr std::string_view name = "AttachmentReport";
  static constexpr auto fields = std::tuple{
      jsonField("filename", &R::filename),
      jsonField("declaredType", &R::declaredType),
      jsonField("size", &R::size),
      jsonField("inline", &R::inline_),
      jsonField("detected", &R::detected),
      jsonField("sha256", &R::sha256),
      jsonField("hashNote", &R::hashNote),
      jsonField("macroEvidence", &R::macroEvidence),
      jsonField("archiveMembers", &R::archiveMembers),
      jsonField("archiveMembersTruncated", &R::archiveMembersTruncated),
      jsonField("archiveHasEncryptedMembers", &R::archiveHasEncryptedMembers),
  };
};

boost::json::value toJson(const AttachmentReport& report);
template <> AttachmentReport fromJson<AttachmentReport>(const boost::json::value&);

}  // namespace letterwise
