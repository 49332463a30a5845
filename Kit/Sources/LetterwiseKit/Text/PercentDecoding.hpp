#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

// Replaces every "%XX" by its byte. Nothing when a "%" is not followed by two hex digits
// or when the bytes are not well-formed UTF-8, so a caller can keep the text as it was.
std::optional<std::string> removingPercentEncoding(std::string_view text);

}  // namespace letterwise
