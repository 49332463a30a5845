#pragma once

#include <string_view>

namespace letterwise {

// The script evaluated before parsers.js: js/polyfills.js, built into the library (the
// definition is generated from that file). It installs TextDecoder, TextEncoder and Blob,
// which JavaScriptCore lacks and the parser libraries need, and nothing else.
std::string_view jscPolyfillSource();

}  // namespace letterwise
