/*
 * Turns an attachment report into JSON and back, handing both directions to the generic field
 * helpers.
 */
#include "LetterwiseKit/Attachments/AttachmentReport.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

boost::json::value toJson(const AttachmentReport& r) { return json::writeFields(r); }

template <>
AttachmentReport fromJson<AttachmentReport>(const boost::json::value& v) {
  return json::readFields<AttachmentReport>(v);
}

}  // namespace letterwise
