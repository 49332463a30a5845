#pragma once

// Random UUIDs in their standard 36-character text form, from libuuid.

#include <string>
#include <string_view>

namespace letterwise {

// A new random (version 4) UUID, upper-case hex as "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
std::string randomUuidString();

// Whether the text is a UUID in the 36-character form with hyphens (either case); braces,
// URNs and the 32-digit form are not.
bool isUuidString(std::string_view text);

}  // namespace letterwise
