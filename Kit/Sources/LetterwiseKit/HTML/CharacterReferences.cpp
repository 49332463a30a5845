/*
 * Turns character references in text into characters and, as a separate pass, strips characters
 * unfit for display. Decoding copies text up to each "&", bounds the candidate behind it, then
 * takes one of three routes: a number, a name ended by ";" or one of a few names without it. A
 * candidate that resolves to nothing leaves its "&" as text, and the scan goes on right behind it.
 * The name tables are built from constant arrays on first use and then only read. Decoding does
 * not filter its result: "&#7;" yields a control character, so displayableText() must run after
 * it, not before.
 */
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "LetterwiseKit/HTML/CharacterReferences.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

// The name stands without "&" and ";". The lookup tables keep these views as keys, so the names
// must outlive the tables, as string literals do.
struct NamedReference {
  std::string_view name;
  char32_t character;
};

// The names mail actually uses, beyond Latin-1, with the characters the HTML standard gives
// them. Names are case-sensitive.
constexpr std::array<NamedReference, 129> commonNames{{
    {"amp", 0x26},      {"lt", 0x3C},      {"gt", 0x3E},      {"quot", 0x22},     {"apos", 0x27},
    {"nbsp", 0xA0},     {"OElig", 0x152},  {"oelig", 0x153},  {"Scaron", 0x160},  {"scaron", 0x161},
    {"Yuml", 0x178},    {"circ", 0x2C6},   {"tilde", 0x2DC},  {"ensp", 0x2002},   {"emsp", 0x2003},
    {"thinsp", 0x2009}, {"zwnj", 0x200C},  {"zwj", 0x200D},   {"lrm", 0x200E},    {"rlm", 0x200F},
    {"ndash", 0x2013},  {"mdash", 0x2014}, {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"sbquo", 0x201A},
    {"ldquo", 0x201C},  {"rdquo", 0x201D}, {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021},
    {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC}, {"fnof", 0x192},
    {"bull", 0x2022},   {"hellip", 0x2026}, {"prime", 0x2032}, {"Prime", 0x2033}, {"oline", 0x203E},
    {"frasl", 0x2044},  {"trade", 0x2122}, {"larr", 0x2190},  {"uarr", 0x2191},   {"rarr", 0x2192},
    {"darr", 0x2193},   {"harr", 0x2194},  {"crarr", 0x21B5}, {"lArr", 0x21D0},   {"uArr", 0x21D1},
    {"rArr", 0x21D2},   {"dArr", 0x21D3},  {"hArr", 0x21D4},  {"minus", 0x2212},  {"lowast", 0x2217},
    {"radic", 0x221A},  {"infin", 0x221E}, {"asymp", 0x2248}, {"ne", 0x2260},     {"equiv", 0x2261},
    {"le", 0x2264},     {"ge", 0x2265},    {"sum", 0x2211},   {"prod", 0x220F},   {"part", 0x2202},
    {"nabla", 0x2207},  {"isin", 0x2208},  {"cap", 0x2229},   {"cup", 0x222A},    {"int", 0x222B},
    {"there4", 0x2234}, {"sim", 0x223C},   {"cong", 0x2245},  {"sub", 0x2282},    {"sup", 0x2283},
    {"loz", 0x25CA},    {"spades", 0x2660}, {"clubs", 0x2663}, {"hearts", 0x2665}, {"diams", 0x2666},
    {"Alpha", 0x391},   {"Beta", 0x392},   {"Gamma", 0x393},  {"Delta", 0x394},    {"Epsilon", 0x395},
    {"Zeta", 0x396},    {"Eta", 0x397},    {"Theta", 0x398},  {"Iota", 0x399},     {"Kappa", 0x39A},
    {"Lambda", 0x39B},  {"Mu", 0x39C},     {"Nu", 0x39D},     {"Xi", 0x39E},       {"Omicron", 0x39F},
    {"Pi", 0x3A0},      {"Rho", 0x3A1},    {"Sigma", 0x3A3},  {"Tau", 0x3A4},      {"Upsilon", 0x3A5},
    {"Phi", 0x3A6},     {"Chi", 0x3A7},    {"Psi", 0x3A8},    {"Omega", 0x3A9},    {"alpha", 0x3B1},
    {"beta", 0x3B2},    {"gamma", 0x3B3},  {"delta", 0x3B4},  {"epsilon", 0x3B5},  {"zeta", 0x3B6},
    {"eta", 0x3B7},     {"theta", 0x3B8},  {"iota", 0x3B9},   {"kappa", 0x3BA},    {"lambda", 0x3BB},
    {"mu", 0x3BC},      {"nu", 0x3BD},     {"xi", 0x3BE},     {"omicron", 0x3BF},  {"pi", 0x3C0},
    {"rho", 0x3C1},     {"sigmaf", 0x3C2}, {"sigma", 0x3C3},  {"tau", 0x3C4},      {"upsilon", 0x3C5},
    {"phi", 0x3C6},     {"chi", 0x3C7},    {"psi", 0x3C8},    {"omega", 0x3C9},
}};

// Too few initialisers would still compile and leave an empty name at the end, which would make
// "&;" decode to U+0000; checking the last entry catches that.
static_assert(commonNames.back().name == "omega", "every common name is listed");

// The Latin-1 names in code point order, U+00A1 to U+00FF.
constexpr std::array<std::string_view, 95> latin1Names{
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",
    "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34",
    "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave",
    "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve",
    "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",
    "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",
    "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Position gives the character: index 94 is U+00FF. A name left out would shift each one after it,
// and the empty last slot would fail here.
static_assert(latin1Names.back() == "yuml", "every Latin-1 name is listed");

// Recognised even without a terminating semicolon, as old mail writes them.
constexpr std::array<NamedReference, 7> legacyUnterminated{{
    {"amp", 0x26}, {"lt", 0x3C}, {"gt", 0x3E}, {"quot", 0x22}, {"nbsp", 0xA0}, {"copy", 0xA9}, {"reg", 0xAE},
}};

// Numeric references 0x80 to 0x9F mean their windows-1252 characters; the five unassigned
// values pass through.
constexpr std::array<std::pair<std::uint32_t, char32_t>, 27> numericReplacements{{
    {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
    {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178},
}};

using NameTable = std::unordered_map<std::string_view, char32_t>;

const NameTable& namedEntities() {
  static const NameTable table = [] {
    NameTable made;
    for (const auto& [name, character] : commonNames) made[name] = character;
    // U+00A0 comes from commonNames as "nbsp", so the count starts one past it; "copy" at index 8
    // gets 0xA1 + 8 = 0xA9.
    char32_t character = 0xA1;
    for (std::string_view name : latin1Names) made[name] = character++;
    return made;
  }();
  return table;
}

std::optional<char32_t> lookUp(const NameTable& table, std::string_view name) {
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

// Kept apart from the full table so that a missing ";" is forgiven for these names alone: "&euro
// 5" stays as written, "&copy 5" does not.
const NameTable& legacyNames() {
  static const NameTable table = [] {
    NameTable made;
    for (const auto& [name, character] : legacyUnterminated) made[name] = character;
    return made;
  }();
  return table;
}

// The result can be encoded as UTF-8 whatever the number. The windows-1252 meanings are tried
// first, so "&#147;" (0x93) becomes U+201C and not a C1 control.
char32_t scalarForNumericReference(std::uint32_t value) {
  for (const auto& [from, to] : numericReplacements)
    if (from == value) return to;
  // Zero, surrogates and numbers past U+10FFFF become the replacement character, so the reference
  // still counts as decoded and is not left as text.
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value >= 0x110000) return 0xFFFD;
  return value;
}

// Letters count on past "f", up to 35 for "z", and anything else gives 99; the caller refuses
// whatever reaches its radix, so "a" fails in decimal and "g" in hexadecimal.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// An unsigned 32-bit number in the radix: an optional "+", or "-" before a value of zero,
// then at least one digit; nothing else.
std::optional<std::uint32_t> parseUInt32(std::string_view text, int radix) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Catches a lone sign as well as no digits at all, so "&#;", "&#x;" and "&#+;" stay as text.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = digitValue(c);
    if (digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Checked after every digit, so the 64-bit value cannot wrap however long the number is.
    // "4294967296" gives none here and stays as text, while "1114112" passes and becomes U+FFFD
    // later.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  if (negative && value != 0) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Tabs, line breaks and quotes are not terminators: they join the candidate name, so "&amp"
// followed by a line break matches nothing.
bool isReferenceTerminator(char c) { return c == ' ' || c == '&' || c == ';' || c == '<'; }

struct ReferenceEnd {
  std::size_t end;  // byte index of the terminator, or of the text's end
  bool semicolon;   // the reference is terminated by ";"
};

// The end of the reference that starts with "&" at `amp`: the first terminator among the
// next 32 characters. When all 32 are other characters and the text goes on, the
// reference ends after them.
ReferenceEnd findReferenceEnd(std::string_view text, std::size_t amp) {
  const std::size_t n = text.size();
  std::size_t j = amp + 1;
  for (int scalars = 0; scalars < 32; ++scalars) {
    if (j >= n) return {n, false};
    if (isReferenceTerminator(text[j])) return {j, text[j] == ';'};
    j = nextUtf8Boundary(text, j);
  }
  if (j >= n) return {n, false};
  // The loop tested the 32 positions after "&" but not this one, so a name of exactly 32
  // characters with ";" right behind it still counts as terminated.
  return {j, text[j] == ';'};
}

}  // namespace

// One pass, whose output is not read again: "&amp;lt;" becomes "&lt;" and not "<".
std::string decodeCharacterReferences(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  // Enough for the whole result, since no reference is shorter than its character in UTF-8: "&#0"
  // is three bytes and so is U+FFFD.
  out.reserve(text.size());
  std::size_t i = 0;
  // Every pass moves i forward by at least one byte.
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    auto [end, semicolon] = findReferenceEnd(text, amp);
    std::string_view name = text.substr(amp + 1, end - amp - 1);
    std::optional<char32_t> character;
    std::size_t resume = end;
    if (!name.empty() && name.front() == '#') {
      std::string_view digits = name.substr(1);
      int radix = 10;
      if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        digits.remove_prefix(1);
        radix = 16;
      }
      // A number needs no ";": "&#65 B" gives "A B", the space being kept. In "&#65B" the "B" is
      // part of the number and no decimal digit, so all of it stays as text.
      if (auto value = parseUInt32(digits, radix)) character = scalarForNumericReference(*value);
      if (semicolon) resume = end + 1;
    } else if (semicolon) {
      character = lookUp(namedEntities(), name);
      resume = end + 1;
    } else {
      character = lookUp(legacyNames(), name);
    }
    if (!character) {
      // Drops `resume`, so that the name and its ";" are copied as plain text by the next pass:
      // "&foo;" comes out unchanged.
      out += '&';
      i = amp + 1;
      continue;
    }
    appendCodePoint(out, *character);
    i = resume;
  }
  return out;
}

// Works on bytes: in UTF-8 no byte below 0x80 is part of a longer character, so single controls
// can go without decoding. Malformed bytes are copied as they are.
std::string displayableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\t' || b == '\n' || b == '\r') {
      out += static_cast<char>(b);
    } else if (b == '\f') {
      out += ' ';
    } else if (b < 0x20 || b == 0x7F) {
      continue;
    } else if (b == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // Skips the second byte as well, which alone would be malformed. U+00A0 (C2 A0) lies just
      // outside the range and is kept.
      ++i;  // U+0080 to U+009F
    } else if (b == 0xE2 && i + 2 < n && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += ' ';  // U+2028, U+2029
      // With the loop's own step this passes all three bytes; the others of this block, such as
      // U+2026 (E2 80 A6), are copied byte by byte below.
      i += 2;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace letterwise
