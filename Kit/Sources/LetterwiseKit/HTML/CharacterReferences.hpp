#pragma once

// Character references of mail HTML read the way mail clients read them, and the characters
// that must never reach the screen. The tokenizer decodes its text and attribute values
// with these; the script engine's own, different reading lives with its other copied rules.

#include <string>
#include <string_view>

namespace letterwise {

// Named and numeric character references turned into characters, the way mail clients
// read them: 224 names with a semicolon, seven legacy names without one, and numeric
// references with the windows-1252 meanings of 0x80 to 0x9F. Text without "&" comes back
// unchanged.
std::string decodeCharacterReferences(std::string_view text);

// Text with every character that must never reach the screen removed: C0 controls other
// than TAB, LF and CR, DEL and the C1 controls go; FF and the line and paragraph
// separators become spaces.
std::string displayableText(std::string_view text);

}  // namespace letterwise
