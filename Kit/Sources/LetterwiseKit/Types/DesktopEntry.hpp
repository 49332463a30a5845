#pragma once

// letterwise.desktop, the application's entry for desktop menus and file managers, made from
// the supported-types table so that the MIME types it claims never drift from what it opens.

#include <string>
#include <vector>

#include "LetterwiseKit/Types/SupportedTypes.hpp"

namespace letterwise::DesktopEntry {

// Every MIME type of the rows, each once, message/rfc822 first, then in table order.
std::vector<std::string> mimeTypes(const std::vector<SupportedType>& types);

// The whole file, ending with a line feed.
std::string text(const std::vector<SupportedType>& types);

}  // namespace letterwise::DesktopEntry
