#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

// Every "%" followed by two hexadecimal digits becomes its byte. Nothing comes back when a
// "%" is not followed by two hexadecimal digits or the bytes that result are not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text);

}  // namespace letterwise
