#pragma once

// An HTML body reduced to plain text for the text body of a message that has only HTML. Not
// an HTML parser: a fixed order of pattern passes over the raw text (the same passes the
// script engine runs, so both engines give the same text), then character references.

#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise::NativeTextFormat {

JSString htmlToText(JSStringView html);

// Named references from the full HTML table (exact, case-sensitive, no prefix matching) and
// numeric references ending in ";". Anything else stays as written.
JSString decodeHTMLEntities(JSStringView text);

}  // namespace letterwise::NativeTextFormat
