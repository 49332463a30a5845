#pragma once

// A tagged variant in JSON: an object with exactly one key, the name of its case, whose
// object holds the case's value under "_0" ({"load":{"_0":{...}}}). Keys that name no case
// are ignored, so a newer peer may add cases an older one skips.

#include <boost/json.hpp>
#include <initializer_list>
#include <string_view>

namespace letterwise::json {

// The one case key of a tagged-variant object, or a JsonError "Invalid number of keys found,
// expected one." when it holds none of `cases` or more than one.
std::string_view caseKey(const boost::json::value& json, std::initializer_list<std::string_view> cases,
                         std::string_view record);

// The value of a case, required: a missing "_0" or a null fails naming the record and case.
const boost::json::value& caseValue(const boost::json::value& json, std::string_view key, std::string_view record);

// The value of a case whose value is optional: none when "_0" is missing or null.
const boost::json::value* optionalCaseValue(const boost::json::value& json, std::string_view key,
                                            std::string_view record);

// {"<key>":{"_0":value}}, and {"<key>":{}} for a case without its optional value.
boost::json::value tagged(std::string_view key, boost::json::value value);
boost::json::value taggedWithoutValue(std::string_view key);

}  // namespace letterwise::json
