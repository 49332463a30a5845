#pragma once

// Styled text as a terminal shows it: the plain string, and, for a terminal that draws styles,
// its bold, italic, underlined, struck-out, link-coloured and warning-coloured stretches as
// SGR escape sequences, each stretch reset at its end. Given the terminal's width in columns,
// the lines of paragraphs that clip rather than wrap (the rules) are cut at it. Pictures are
// named in words.

#include <cstddef>
#include <optional>
#include <string>

#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {

std::string terminalText(const StyledText& text, bool styled, std::optional<std::size_t> columns = std::nullopt);

}  // namespace letterwise
