/*
 * Cuts a text after a number of grapheme clusters, using ICU's character break iterator with the
 * root locale, and registers that function in the ICUModule.
 */
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::icuModule {
namespace {

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
  if (count == 0 || utf8.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  if (U_FAILURE(status)) return std::string(utf8.substr(0, count));
  it->setText(text);
  int32_t end = 0;
  // Each next() gives a boundary in UTF-16 units: for "e", U+0301, "x" and a count of 1 it returns
  // 2, so the accent stays with its letter. When the text runs out first, end already stands at
  // its end.
  for (std::size_t n = 0; n < count; ++n) {
    int32_t next = it->next();
    if (next == icu::BreakIterator::DONE) break;
    end = next;
  }
  std::string out;
  text.tempSubStringBetween(0, end).toUTF8String(out);
  return out;
}

}  // namespace

void addGraphemes(ICUModule& module) { module.graphemePrefix = graphemePrefix; }

}  // namespace letterwise::icuModule
