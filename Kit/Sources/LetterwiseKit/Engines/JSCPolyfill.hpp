#pragma once

#include <string_view>

namespace letterwise {

// The script evaluated before parsers.js: TextDecoder (over the two host functions
// __lw_canonicalEncoding and __lw_decode), TextEncoder and Blob, which JavaScriptCore lacks
// and the parser libraries need. It installs these three globals and nothing else.
std::string_view jscPolyfillSource();

}  // namespace letterwise
