#pragma once

#include <boost/json/value.hpp>

namespace letterwise {

// Every record X has `boost::json::value toJson(const X&)` and a specialisation of
// fromJson<X>, both declared beside the record. Decoding is strict and throws JsonError.
template <typename T>
T fromJson(const boost::json::value& json);

}  // namespace letterwise
