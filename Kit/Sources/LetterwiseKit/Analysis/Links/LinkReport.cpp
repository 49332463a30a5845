#include "LetterwiseKit/Analysis/Links/LinkReport.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(LinkReport::Source source) { return json::enumValue(source); }

template <>
LinkReport::Source fromJson<LinkReport::Source>(const boost::json::value& v) {
  return json::enumFromValue<LinkReport::Source>(v, "LinkReport.Source");
}

boost::json::value toJson(const LinkReport& r) {
  boost::json::object o;
  o["url"] = r.url;
  o["source"] = toJson(r.source);
  json::putOptional(o, "text", r.text);
  o["scheme"] = r.scheme;
  json::putOptional(o, "host", r.host);
  json::putOptional(o, "asciiHost", r.asciiHost);
  json::putOptional(o, "rewrittenBy", r.rewrittenBy);
  json::putOptional(o, "originalURL", r.originalURL);
  json::putOptional(o, "trackedBy", r.trackedBy);
  json::putOptional(o, "shortener", r.shortener);
  json::putOptional(o, "ipHost", r.ipHost);
  json::putOptional(o, "lookalike", r.lookalike);
  json::putOptional(o, "mismatchedTextHost", r.mismatchedTextHost);
  o["occurrences"] = r.occurrences;
  return o;
}

template <>
LinkReport fromJson<LinkReport>(const boost::json::value& v) {
  constexpr std::string_view r = "LinkReport";
  const auto& o = json::object(v, r);
  return {json::requireString(o, "url", r),
          json::requireEnum<LinkReport::Source>(o, "source", r),
          json::optionalString(o, "text", r),
          json::requireString(o, "scheme", r),
          json::optionalString(o, "host", r),
          json::optionalString(o, "asciiHost", r),
          json::optionalString(o, "rewrittenBy", r),
          json::optionalString(o, "originalURL", r),
          json::optionalString(o, "trackedBy", r),
          json::optionalString(o, "shortener", r),
          json::optionalString(o, "ipHost", r),
          json::optionalString(o, "lookalike", r),
          json::optionalString(o, "mismatchedTextHost", r),
          json::requireInt64(o, "occurrences", r)};
}

}  // namespace letterwise
