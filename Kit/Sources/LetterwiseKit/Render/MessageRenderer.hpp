#pragma once

#include <string>
#include <string_view>

#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise::MessageRenderer {

// The one rule for showing text from a message file on one line: line breaks and other
// controls become spaces, direction-changing marks are written out as ⟨U+XXXX⟩ so they
// cannot reorder what follows, and runs of spaces fold into one with none at either end.
// Other white space (no-break space and the like) is left alone.
std::string singleLine(std::string_view text);

// "name <email>", or whichever of the two is there (once when they are the same).
std::string display(const MailAddress& address);

}  // namespace letterwise::MessageRenderer
