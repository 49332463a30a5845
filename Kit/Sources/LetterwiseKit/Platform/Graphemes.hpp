#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace letterwise::unicode {

// The first `count` user-perceived characters (extended grapheme clusters) of the text,
// or all of it when it is shorter.
std::string graphemePrefix(std::string_view utf8, std::size_t count);

}  // namespace letterwise::unicode
