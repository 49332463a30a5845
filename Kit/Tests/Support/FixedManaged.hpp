#pragma once

#include <boost/json.hpp>
#include <map>
#include <string>

#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"

namespace letterwise::test {

// Forced values set by the test, by domain and key, as an administrator's files would give them.
struct FixedManaged : ManagedPreferenceReader {
  std::map<std::pair<std::string, std::string>, boost::json::value> values;
  void force(std::string domain, std::string key, boost::json::value value) {
    values[{std::move(domain), std::move(key)}] = std::move(value);
  }
  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const override {
    auto it = values.find({std::string(domain), std::string(key)});
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace letterwise::test
