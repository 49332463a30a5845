#pragma once

// letterwise.desktop, the application's entry for desktop menus and file managers, made from
// the supported-types table so that the MIME types it claims never drift from what it opens.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Types/SupportedTypes.hpp"

namespace letterwise::DesktopEntry {

// Every MIME type of the rows, each once, message/rfc822 first, then in table order.
std::vector<std::string> mimeTypes(const std::vector<SupportedType>& types);

// The theme icon the entry names, installed in hicolor.
inline constexpr std::string_view iconName = "letterwise";

// The Exec value that starts the program at `program` (an absolute path, so the entry works
// for an install outside the search path) with the opened files: quoted as the entry format
// asks when the path holds a space or another reserved character. None for a path the format
// cannot hold (a relative one, or one with a line break or another control character).
std::optional<std::string> execValue(const std::filesystem::path& program);

// The whole file, ending with a line feed, for the program at `program`; none when execValue
// has none.
std::optional<std::string> text(const std::vector<SupportedType>& types, const std::filesystem::path& program);

}  // namespace letterwise::DesktopEntry
