#pragma once

// The HTML named character references as text: one line per name (without "&", with ";"
// where the name has one), a space, then the replacement as hexadecimal UTF-16 code units
// joined by commas. Generated; see scripts/generate-html-entities.

#include <string_view>

namespace letterwise::NativeHTMLEntities {

std::string_view resource();

}  // namespace letterwise::NativeHTMLEntities
