/*
 * Reads and writes the choice as one Boolean under the same key, so stored() finds what store()
 * last put there.
 */
#include "LetterwiseKit/Settings/IncludeSubfolders.hpp"

#include <boost/json.hpp>

namespace letterwise::IncludeSubfolders {

bool stored(const UserSettings& defaults) {
  const auto value = defaults.value(defaultsKey);
  return value && value->is_bool() && value->get_bool();
}

void store(bool include, const UserSettings& defaults) { defaults.set(defaultsKey, boost::json::value(include)); }

}  // namespace letterwise::IncludeSubfolders
