#pragma once

// Takes the body back out of an Outlook RTF body: the HTML it was made from (with a rough
// plain text beside it) when it encapsulates HTML, plain text otherwise. Never fails:
// unbalanced braces, unknown words, truncated escapes and binary noise are absorbed.

#include <optional>
#include <string>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeRTF {

struct Result {
  std::optional<JSString> html;  // only for HTML-encapsulated RTF
  JSString text;
  // Why the body ended before its data did, when it did.
  std::optional<std::string> warning;

  friend bool operator==(const Result&, const Result&) = default;
};

Result deencapsulate(ByteView rtf);

// How many bytes from the start of an RTF body tell whether it encapsulates HTML.
inline constexpr std::size_t modeBytes = 8192;
// Whether the RTF (or its first modeBytes) encapsulates HTML.
bool encapsulatesHtml(ByteView rtf);

// A quick plain text of HTML: scripts and styles dropped, line-ending tags as line feeds,
// other tags removed, the five common entities decoded.
JSString htmlToRoughText(JSStringView html);

}  // namespace letterwise::NativeRTF
