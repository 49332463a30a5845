#pragma once

// A text as a reader sees it on screen, for telling which domain it shows. A sender can
// put characters between the letters that are drawn as nothing (a zero-width space, a
// joiner, a direction mark, a soft hyphen) or that are drawn as a full stop without being
// one (U+2024 ONE DOT LEADER), and a plain comparison of the text then finds no domain.

#include <string>
#include <string_view>

namespace letterwise::Domains {

// The text with its default-ignorable code points gone, every character that Unicode's
// confusables data or the internationalised-name rules take for a full stop written as
// ".", and compatibility forms folded (NFKC): "bank․example​.com" reads "bank.example.com".
std::string readerForm(std::string_view text);

}  // namespace letterwise::Domains
