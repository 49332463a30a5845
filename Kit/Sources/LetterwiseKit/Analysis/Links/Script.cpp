/*
 * Sorts code points into writing systems by testing fixed range tables in a set order, then judges
 * whole texts by the scripts they contain. Script::of is the base: scripts() gathers its answers
 * into a set, isMixed() compares that set with the combinations accepted as ordinary, and
 * isWholeScriptLookalike() makes its own pass because it needs the letters as well. Common and
 * combining characters count for no script, so digits, dots and hyphens never make a name mixed.
 * The tables and sets are constant, and no call depends on an earlier one.
 */
#include "LetterwiseKit/Analysis/Links/Script.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using K = Script::Kind;

struct Range {
  char32_t first;
  char32_t last;
};

// Both ends of a range are inclusive. The search is linear and needs no sorting within a table.
template <std::size_t N>
bool inAny(char32_t c, const std::array<Range, N>& ranges) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// The gaps at 0xD7 and 0xF7 are the multiplication and division signs, which are not letters; they
// end up in the block at U+80.
constexpr std::array<Range, 13> latinRanges{{{'A', 'Z'}, {'a', 'z'}, {0xAA, 0xAA}, {0xBA, 0xBA}, {0xC0, 0xD6},
                                             {0xD8, 0xF6}, {0xF8, 0x24F}, {0x250, 0x2AF}, {0x1D00, 0x1D7F},
                                             {0x1E00, 0x1EFF}, {0x2C60, 0x2C7F}, {0xA720, 0xA7FF}, {0xAB30, 0xAB6F}}};
constexpr std::array<Range, 5> inheritedRanges{
    {{0x300, 0x36F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}}};
constexpr std::array<Range, 2> greekRanges{{{0x370, 0x3FF}, {0x1F00, 0x1FFF}}};
constexpr std::array<Range, 4> cyrillicRanges{{{0x400, 0x52F}, {0x1C80, 0x1C8F}, {0x2DE0, 0x2DFF}, {0xA640, 0xA69F}}};
constexpr std::array<Range, 2> armenianRanges{{{0x530, 0x58F}, {0xFB13, 0xFB17}}};
constexpr std::array<Range, 2> hebrewRanges{{{0x590, 0x5FF}, {0xFB1D, 0xFB4F}}};
constexpr std::array<Range, 5> arabicRanges{
    {{0x600, 0x6FF}, {0x750, 0x77F}, {0x8A0, 0x8FF}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF}}};
constexpr std::array<Range, 2> georgianRanges{{{0x10A0, 0x10FF}, {0x2D00, 0x2D2F}}};
constexpr std::array<Range, 2> cherokeeRanges{{{0x13A0, 0x13FF}, {0xAB70, 0xABBF}}};
constexpr std::array<Range, 1> thaiRanges{{{0xE00, 0xE7F}}};
constexpr std::array<Range, 5> hangulRanges{
    {{0x1100, 0x11FF}, {0x3130, 0x318F}, {0xA960, 0xA97F}, {0xAC00, 0xD7AF}, {0xD7B0, 0xD7FF}}};
constexpr std::array<Range, 1> hiraganaRanges{{{0x3040, 0x309F}}};
constexpr std::array<Range, 3> katakanaRanges{{{0x30A0, 0x30FF}, {0x31F0, 0x31FF}, {0xFF66, 0xFF9F}}};
constexpr std::array<Range, 2> bopomofoRanges{{{0x3100, 0x312F}, {0x31A0, 0x31BF}}};
// 0x3005, 0x3007 and 0x3021 to 0x3029 also lie inside the 0x3000 to 0x303F range of commonRanges,
// so Script::of has to test Han before common.
constexpr std::array<Range, 8> hanRanges{{{0x2E80, 0x2FDF}, {0x3005, 0x3005}, {0x3007, 0x3007}, {0x3021, 0x3029},
                                          {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xF900, 0xFAFF}, {0x20000, 0x3FFFF}}};
constexpr std::array<Range, 2> commonRanges{{{0xFF10, 0xFF19}, {0x3000, 0x303F}}};

// Writing that mixes these is ordinary: Japanese, and Chinese or Korean with Latin.
const std::array<std::set<Script>, 3>& allowedMixes() {
  static const std::array<std::set<Script>, 3> mixes{{
      {K::latin, K::han, K::hiragana, K::katakana},
      {K::latin, K::han, K::bopomofo},
      {K::latin, K::han, K::hangul},
  }};
  return mixes;
}

// Lower-case Cyrillic and Greek letters a reader takes for Latin ones.
const std::unordered_set<char32_t>& latinLookalikes() {
  // Only small letters are listed, so a name in Cyrillic or Greek capitals does not match. An
  // entry outside greekRanges and cyrillicRanges would have no effect, since
  // isWholeScriptLookalike checks the script first.
  static const std::unordered_set<char32_t> letters{
      // Cyrillic
      0x0430, 0x0435, 0x043E, 0x0440, 0x0441, 0x0443, 0x0445, 0x0456, 0x0458, 0x0455, 0x0501, 0x04CF, 0x051B,
      0x051D, 0x04BB, 0x0461, 0x0475, 0x04AF, 0x0442, 0x043A, 0x043C, 0x043D, 0x0432,
      // Greek
      0x03BF, 0x03B1, 0x03BD, 0x03B9, 0x03BA, 0x03C1, 0x03C5, 0x03C4, 0x03B5, 0x03C7, 0x03C9};
  return letters;
}

bool isCommonOrInherited(const Script& script) { return script.kind == K::common || script.kind == K::inherited; }

std::string upperHex(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  // Digits come out lowest first and are put in front: 0x900 gives "0", "00", then "900". The test
  // at the end lets zero still produce "0".
  do {
    hex.insert(hex.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return hex;
}

}  // namespace

std::string Script::name() const {
  switch (kind) {
    case K::other: return "U+" + upperHex(start) + " block";
    case K::common: return "common";
    case K::inherited: return "combining";
    case K::latin: return "Latin";
    case K::greek: return "Greek";
    case K::cyrillic: return "Cyrillic";
    case K::armenian: return "Armenian";
    case K::hebrew: return "Hebrew";
    case K::arabic: return "Arabic";
    case K::georgian: return "Georgian";
    case K::cherokee: return "Cherokee";
    case K::thai: return "Thai";
    case K::han: return "Han";
    case K::hiragana: return "Hiragana";
    case K::katakana: return "Katakana";
    case K::hangul: return "Hangul";
    case K::bopomofo: return "Bopomofo";
    case K::invisible: return "invisible";
  }
  // Reached only by a value outside the enumeration; without a default case, a compiler can warn
  // about a kind that has no name here.
  return {};
}

// The order of the tests matters: invisible characters win over every range they lie in.
Script Script::of(char32_t c) {
  if (unicode::isDefaultIgnorable(c)) return K::invisible;
  // Only these ASCII characters are neutral. A space or a slash falls through to the block at U+0
  // and counts as a script of its own beside Latin.
  if (ascii::isDigit(c) || c == '-' || c == '.' || c == '_') return K::common;
  if (inAny(c, latinRanges)) return K::latin;
  if (inAny(c, inheritedRanges)) return K::inherited;
  if (inAny(c, greekRanges)) return K::greek;
  if (inAny(c, cyrillicRanges)) return K::cyrillic;
  if (inAny(c, armenianRanges)) return K::armenian;
  if (inAny(c, hebrewRanges)) return K::hebrew;
  if (inAny(c, arabicRanges)) return K::arabic;
  if (inAny(c, georgianRanges)) return K::georgian;
  if (inAny(c, cherokeeRanges)) return K::cherokee;
  if (inAny(c, thaiRanges)) return K::thai;
  if (inAny(c, hangulRanges)) return K::hangul;
  if (inAny(c, hiraganaRanges)) return K::hiragana;
  if (inAny(c, katakanaRanges)) return K::katakana;
  if (inAny(c, bopomofoRanges)) return K::bopomofo;
  if (inAny(c, hanRanges)) return K::han;
  if (inAny(c, commonRanges)) return K::common;
  // Catches decimal digits of scripts without a table, such as Devanagari U+0966. Arabic and Thai
  // digits never get here, because their ranges have already claimed them.
  if (unicode::isDecimalDigit(c)) return K::common;
  // The block start stands in for the script: U+0915 becomes 0x900, so letters from different
  // blocks compare as different scripts.
  return other(static_cast<std::uint32_t>(c));
}

std::set<Script> Script::scripts(std::string_view text) {
  std::set<Script> found;
  for (char32_t c : utf8ToCodePoints(text)) {
    Script script = of(c);
    if (!isCommonOrInherited(script)) found.insert(script);
  }
  return found;
}

bool Script::isMixed(std::string_view text) {
  const std::set<Script> found = scripts(text);
  if (found.size() < 2) return false;
  // Found scripts are fine when one allowed set holds them all: Latin with Han passes, Latin with
  // Cyrillic does not, nor does Hiragana with Hangul. Invisible is in no set, so one zero-width
  // character among Latin letters makes the text mixed. std::includes needs both sides sorted
  // alike, which std::set ensures through the ordering of Script.
  return std::none_of(allowedMixes().begin(), allowedMixes().end(), [&](const std::set<Script>& allowed) {
    return std::includes(allowed.begin(), allowed.end(), found.begin(), found.end());
  });
}

bool Script::isWholeScriptLookalike(std::string_view text) {
  std::u32string letters;
  std::set<Script> found;
  for (char32_t c : utf8ToCodePoints(text)) {
    Script script = of(c);
    if (isCommonOrInherited(script)) continue;
    letters += c;
    found.insert(script);
  }
  // One letter is too little to judge by, and an empty text stops here too. Several scripts
  // together are left to isMixed; an invisible character counts as a second script.
  if (letters.size() < 2 || found.size() != 1) return false;
  const K kind = found.begin()->kind;
  if (kind != K::greek && kind != K::cyrillic) return false;
  // A single letter without a Latin double clears the name: U+0430 U+0441 U+0435 is a look-alike,
  // but adding U+0436 makes it false.
  return std::all_of(letters.begin(), letters.end(), [](char32_t c) { return latinLookalikes().contains(c); });
}

}  // namespace letterwise
