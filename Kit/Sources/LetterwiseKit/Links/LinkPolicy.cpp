/*
 * Turns an administrator's forced preference into a LinkPolicy, and carries that policy to and
 * from JSON through its field list.
 */
#include "LetterwiseKit/Links/LinkPolicy.hpp"

#include <boost/json.hpp>

#include "LetterwiseKit/Json/JsonFields.hpp"

namespace letterwise {

LinkPolicy LinkPolicy::managed(const ManagedPreferenceReader& reader) {
  const auto value = reader.forcedValue(key, domain);
  if (!value) return {};
  if (value->is_bool()) return {value->get_bool()};
  // Compared with zero whatever the number's kind: 0 leaves opening allowed, 1 or -1 forbids it.
  if (value->is_int64()) return {value->get_int64() != 0};
  if (value->is_uint64()) return {value->get_uint64() != 0};
  if (value->is_double()) return {value->get_double() != 0};
  return {};
}

boost::json::value toJson(const LinkPolicy& policy) { return json::writeFields(policy); }

template <>
LinkPolicy fromJson<LinkPolicy>(const boost::json::value& json) {
  return json::readFields<LinkPolicy>(json);
}

}  // namespace letterwise
