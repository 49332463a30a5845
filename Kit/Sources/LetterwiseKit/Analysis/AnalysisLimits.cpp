#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const AnalysisLimits& l) {
  boost::json::object o;
  json::putOptional(o, "maxHeaders", l.maxHeaders);
  json::putOptional(o, "maxReceivedHops", l.maxReceivedHops);
  json::putOptional(o, "maxLinks", l.maxLinks);
  json::putOptional(o, "maxBodyCharactersScanned", l.maxBodyCharactersScanned);
  json::putOptional(o, "maxAttachmentsHashed", l.maxAttachmentsHashed);
  json::putOptional(o, "maxBytesHashedPerAttachment", l.maxBytesHashedPerAttachment);
  json::putOptional(o, "maxStructureLines", l.maxStructureLines);
  json::putOptional(o, "maxHeaderValueCharacters", l.maxHeaderValueCharacters);
  return o;
}

template <>
AnalysisLimits fromJson<AnalysisLimits>(const boost::json::value& v) {
  constexpr std::string_view r = "AnalysisLimits";
  const auto& o = json::object(v, r);
  return {json::optionalInt64(o, "maxHeaders", r),
          json::optionalInt64(o, "maxReceivedHops", r),
          json::optionalInt64(o, "maxLinks", r),
          json::optionalInt64(o, "maxBodyCharactersScanned", r),
          json::optionalInt64(o, "maxAttachmentsHashed", r),
          json::optionalInt64(o, "maxBytesHashedPerAttachment", r),
          json::optionalInt64(o, "maxStructureLines", r),
          json::optionalInt64(o, "maxHeaderValueCharacters", r)};
}

}  // namespace letterwise
