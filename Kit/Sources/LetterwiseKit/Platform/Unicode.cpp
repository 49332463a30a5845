#include "LetterwiseKit/Platform/Unicode.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

// ICU answers through its module (Platform/ICUModule.hpp); ASCII, which most of what an
// analysis looks at is, is answered here where ICU's answer is fixed, so that reading such
// text never loads it.

namespace letterwise::unicode {
namespace {

using ascii::isAscii;

}  // namespace

std::u16string toLowerFull(std::u16string_view text) { return ICUModule::get().toLowerFull(text); }

std::u16string toUpperFull(std::u16string_view text) { return ICUModule::get().toUpperFull(text); }

namespace {

// The letters from `first` to `last` of ASCII text moved to the other case.
std::string asciiCaseChanged(std::string_view text, char first, char last) {
  std::string out(text);
  for (char& c : out)
    if (c >= first && c <= last) c = static_cast<char>(c ^ 0x20);
  return out;
}

}  // namespace

// ASCII text, which most hosts, schemes, header names and stream names are, changes case
// without a trip through UTF-16 and the case tables: an analysis does so once per link and
// once per stream of a compound file.
std::string toLowerFull(std::string_view utf8) {
  if (isAscii(utf8)) return asciiCaseChanged(utf8, 'A', 'Z');
  return utf16ToUtf8(toLowerFull(utf8ToUtf16(utf8)));
}
std::string toUpperFull(std::string_view utf8) {
  if (isAscii(utf8)) return asciiCaseChanged(utf8, 'a', 'z');
  return utf16ToUtf8(toUpperFull(utf8ToUtf16(utf8)));
}

namespace {

// White_Space in ASCII: TAB to CR and the space, the one space separator (Zs) of ASCII.
bool isAsciiWhiteSpace(char32_t cp) { return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20; }

}  // namespace

bool isWhiteSpace(char32_t cp) { return cp < 0x80 ? isAsciiWhiteSpace(cp) : ICUModule::get().isWhiteSpace(cp); }

bool isWhiteSpaceOrNewline(char32_t cp) {
  // White space, the line and paragraph separators, and the controls that end lines.
  if (cp >= 0x0A && cp <= 0x0D) return true;
  if (cp == 0x85 || cp == 0x2028 || cp == 0x2029) return true;
  if (cp < 0x80) return isAsciiWhiteSpace(cp);
  const ICUModule& icu = ICUModule::get();
  return icu.isWhiteSpace(cp) || icu.isSpaceSeparator(cp);
}

std::string trimWhiteSpaceAndNewlines(std::string_view utf8) { return trimScalars(utf8, isWhiteSpaceOrNewline); }

bool isSpaceOrTab(char32_t cp) {
  if (cp < 0x80) return cp == 0x09 || cp == 0x20;
  return ICUModule::get().isSpaceSeparator(cp);
}

std::string trimSpacesAndTabs(std::string_view utf8) { return trimScalars(utf8, isSpaceOrTab); }

std::string trimScalars(std::string_view utf8, bool (*isTrimmed)(char32_t)) {
  std::size_t start = 0;
  while (start < utf8.size()) {
    const Utf8Step step = utf8CodePointAt(utf8, start);
    if (!isTrimmed(step.codePoint)) break;
    start = step.end;
  }
  std::size_t end = utf8.size();
  while (end > start) {
    const Utf8Step step = utf8CodePointBefore(utf8, end, start);
    if (!isTrimmed(step.codePoint)) break;
    end = step.start;
  }
  return std::string(utf8.substr(start, end - start));
}

std::string removeScalars(std::string_view utf8, bool (*isRemoved)(char32_t)) {
  // Every attachment's name passes here; in ASCII each byte is its own scalar, and the kept
  // ones are written in place.
  if (isAscii(utf8)) {
    std::string out(utf8.size(), '\0');
    char* at = out.data();
    for (char c : utf8)
      if (!isRemoved(static_cast<unsigned char>(c))) *at++ = c;
    out.resize(static_cast<std::size_t>(at - out.data()));
    return out;
  }
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Step step = utf8CodePointAt(utf8, i);
    if (!isRemoved(step.codePoint)) out.append(utf8.substr(step.start, step.end - step.start));
    i = step.end;
  }
  return out;
}

namespace {

// Calls visit(start, end) with the byte range of each user-perceived character in order
// until it returns false. Pure ASCII needs no break iterator: every byte is a character of
// its own except CR LF.
template <typename Visit>
void forEachCharacter(std::string_view utf8, Visit visit) {
  if (utf8.empty()) return;
  if (isAscii(utf8) || utf8.size() > static_cast<std::size_t>(INT32_MAX)) {
    for (std::size_t i = 0; i < utf8.size();) {
      std::size_t next = (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ? i + 2 : i + 1;
      if (!visit(i, next)) return;
      i = next;
    }
    return;
  }
  if (ICUModule::get().forEachCharacter(utf8, visit)) return;
  // Without ICU's break iterator every code point stands alone.
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t next = utf8CodePointAt(utf8, i).end;
    if (!visit(i, next)) return;
    i = next;
  }
}

bool isSingleTrimmedCharacter(std::string_view character, bool (*isTrimmed)(char32_t)) {
  if (character == "\r\n") return isTrimmed(U'\r') && isTrimmed(U'\n');
  if (character.empty()) return false;
  const Utf8Step step = utf8CodePointAt(character, 0);
  return step.end == character.size() && isTrimmed(step.codePoint);
}

}  // namespace

namespace {

// ASCII text trims without a list of its characters, each byte being one but CR LF: content IDs
// and names are trimmed once per picture a body names.
std::string trimAscii(std::string_view text, bool (*isTrimmed)(char32_t)) {
  auto trimmed = [&](std::size_t start, std::size_t end) {
    return end - start == 2 ? isTrimmed(U'\r') && isTrimmed(U'\n') : isTrimmed(static_cast<char32_t>(text[start]));
  };
  std::size_t first = 0;
  while (first < text.size()) {
    const std::size_t next =
        text[first] == '\r' && first + 1 < text.size() && text[first + 1] == '\n' ? first + 2 : first + 1;
    if (!trimmed(first, next)) break;
    first = next;
  }
  std::size_t last = text.size();
  while (last > first) {
    const std::size_t previous =
        text[last - 1] == '\n' && last - 1 > first && text[last - 2] == '\r' ? last - 2 : last - 1;
    if (!trimmed(previous, last)) break;
    last = previous;
  }
  return std::string(text.substr(first, last - first));
}

}  // namespace

std::string trimCharacters(std::string_view utf8, bool (*isTrimmed)(char32_t)) {
  if (isAscii(utf8)) return trimAscii(utf8, isTrimmed);
  std::vector<std::pair<std::size_t, std::size_t>> characters;
  forEachCharacter(utf8, [&](std::size_t s, std::size_t e) {
    characters.emplace_back(s, e);
    return true;
  });
  std::size_t first = 0;
  std::size_t last = characters.size();
  auto trimmed = [&](std::size_t k) {
    return isSingleTrimmedCharacter(utf8.substr(characters[k].first, characters[k].second - characters[k].first), isTrimmed);
  };
  while (first < last && trimmed(first)) ++first;
  while (last > first && trimmed(last - 1)) --last;
  if (first == last) return {};
  return std::string(utf8.substr(characters[first].first, characters[last - 1].second - characters[first].first));
}

// No ASCII character is default-ignorable or a format control; ASCII's letters are its only
// alphabetic characters and its digits its only decimal and numeric ones.
bool isDefaultIgnorable(char32_t cp) { return cp >= 0x80 && ICUModule::get().isDefaultIgnorable(cp); }

bool isFormat(char32_t cp) { return cp >= 0x80 && ICUModule::get().isFormat(cp); }

bool isAlphabetic(char32_t cp) {
  if (cp < 0x80) return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  return ICUModule::get().isAlphabetic(cp);
}

bool isDecimalDigit(char32_t cp) { return cp < 0x80 ? cp >= '0' && cp <= '9' : ICUModule::get().isDecimalDigit(cp); }

bool hasNumericType(char32_t cp) { return cp < 0x80 ? cp >= '0' && cp <= '9' : ICUModule::get().hasNumericType(cp); }

std::string nfkc(std::string_view utf8) {
  // Every ASCII character is its own normal form.
  if (isAscii(utf8)) return std::string(utf8);
  return ICUModule::get().nfkc(utf8);
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  // ASCII text is its own composed form, so two different ASCII texts differ composed too.
  if (isAscii(a) && isAscii(b)) return false;
  return ICUModule::get().canonicallyEquivalent(a, b);
}

std::size_t graphemeCount(std::string_view utf8) {
  if (isAscii(utf8)) {
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < utf8.size(); ++i)
      if (utf8[i] == '\r' && utf8[i + 1] == '\n') ++pairs;
    return utf8.size() - pairs;
  }
  std::size_t count = 0;
  forEachCharacter(utf8, [&](std::size_t, std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::size_t graphemePrefixLength(std::string_view utf8, std::size_t count) {
  if (count == 0) return 0;
  // No character is shorter than a byte: text of no more bytes than that is whole, and its
  // characters need not be found one by one.
  if (utf8.size() <= count) return utf8.size();
  std::size_t taken = 0;
  std::size_t end = utf8.size();
  forEachCharacter(utf8, [&](std::size_t, std::size_t e) {
    if (++taken < count) return true;
    end = e;
    return false;
  });
  return end;
}

void forEachGrapheme(std::string_view utf8, const std::function<void(std::size_t, std::size_t)>& visit) {
  forEachCharacter(utf8, [&](std::size_t s, std::size_t e) {
    visit(s, e);
    return true;
  });
}

}  // namespace letterwise::unicode
