#include "LetterwiseKit/Analysis/Links/ReaderForm.hpp"

#include <algorithm>

#include "LetterwiseKit/Platform/Confusables.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Domains {
namespace {

// The ideographic, fullwidth and halfwidth full stops separate the labels of a host name as
// "." does, although the confusables data does not list them.
bool separatesLabels(char32_t c) { return c == 0x3002 || c == 0xFF0E || c == 0xFF61; }

}  // namespace

std::string readerForm(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  // Each step consumes at least one byte of the text.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = utf8CodePointAt(text, i);
    i = step.end;
    const char32_t c = step.codePoint;
    if (unicode::isDefaultIgnorable(c)) continue;
    if (separatesLabels(c) || unicode::isConfusableWithFullStop(c)) {
      out += '.';
      continue;
    }
    appendCodePoint(out, c);
  }
  return unicode::nfkc(out);
}

}  // namespace letterwise::Domains
