#pragma once

// Unicode services over ICU. Case mapping here is the locale-independent default full
// mapping: the process locale never changes a result.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace letterwise::unicode {

std::u16string toLowerFull(std::u16string_view text);
std::u16string toUpperFull(std::u16string_view text);
std::string toLowerFull(std::string_view utf8);
std::string toUpperFull(std::string_view utf8);

// Unicode White_Space, and the wider set of white space and line ends used when trimming
// a line typed by a person.
bool isWhiteSpace(char32_t codePoint);
bool isWhiteSpaceOrNewline(char32_t codePoint);
std::string trimWhiteSpaceAndNewlines(std::string_view utf8);

// Character properties of the Unicode Character Database.
bool isDefaultIgnorable(char32_t codePoint);
bool isFormat(char32_t codePoint);  // general category Cf: invisible format controls
bool isAlphabetic(char32_t codePoint);
bool isDecimalDigit(char32_t codePoint);  // general category Nd
bool hasNumericType(char32_t codePoint);  // any Numeric_Type but None

// Compatibility composition (NFKC); text ICU cannot normalise comes back unchanged.
std::string nfkc(std::string_view utf8);

// The same text once composed (NFC): "é" written as one code point or as "e" and a combining
// accent. Text ICU cannot normalise is compared as it is.
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// Spaces and tabs without line ends: the Unicode space separators (Zs) and TAB.
bool isSpaceOrTab(char32_t codePoint);
std::string trimSpacesAndTabs(std::string_view utf8);

// Removes, at both ends, every code point for which the test holds.
std::string trimScalars(std::string_view utf8, bool (*isTrimmed)(char32_t));

// Removes every code point for which the test holds.
std::string removeScalars(std::string_view utf8, bool (*isRemoved)(char32_t));

// Removes, at both ends, whole user-perceived characters: a character goes only when it is
// one code point for which the test holds (or CR LF when both do), so a space that carries a
// combining mark stays.
std::string trimCharacters(std::string_view utf8, bool (*isTrimmed)(char32_t));

// User-perceived characters (extended grapheme clusters). Safe on any thread: the break
// iterator behind them is one per thread.
std::size_t graphemeCount(std::string_view utf8);

// The number of bytes that the first `count` user-perceived characters take (the whole
// length when the text has fewer).
std::size_t graphemePrefixLength(std::string_view utf8, std::size_t count);

// Calls visit(start, end) with the byte range of each user-perceived character, in order,
// in one pass.
void forEachGrapheme(std::string_view utf8, const std::function<void(std::size_t, std::size_t)>& visit);

}  // namespace letterwise::unicode
