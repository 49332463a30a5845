#pragma once

// A coarse writing-system classifier for spotting host names that borrow letters from
// another alphabet ("pаypal" with a Cyrillic а). Fixed code-point ranges, not the Unicode
// Script property: fourteen scripts by name, common and combining characters, invisible
// ones, and every other code point by the 128-code-point block it lies in.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace letterwise {

struct Script {
  enum class Kind : std::uint8_t {
    other,
    common,
    inherited,
    latin,
    greek,
    cyrillic,
    armenian,
    hebrew,
    arabic,
    georgian,
    cherokee,
    thai,
    han,
    hiragana,
    katakana,
    hangul,
    bopomofo,
    invisible,
  };

  Kind kind = Kind::common;
  // For `other` only: the first code point of the block; zero for every named script.
  std::uint32_t start = 0;

  constexpr Script() = default;
  constexpr Script(Kind kind) : kind(kind) {}  // NOLINT: a named script reads as its kind
  static constexpr Script other(std::uint32_t codePoint) {
    Script script(Kind::other);
    script.start = codePoint & ~std::uint32_t{0x7F};
    return script;
  }

  friend constexpr bool operator==(const Script&, const Script&) = default;
  friend constexpr auto operator<=>(const Script&, const Script&) = default;

  // "Latin", "combining", "U+900 block" and so on; look-alike notes are built from it.
  std::string name() const;

  static Script of(char32_t codePoint);
  // The scripts of a UTF-8 text, without common and combining characters.
  static std::set<Script> scripts(std::string_view text);
  // Two or more scripts that no language writes together.
  static bool isMixed(std::string_view text);
  // A name written wholly in Greek or wholly in Cyrillic letters that all look Latin.
  static bool isWholeScriptLookalike(std::string_view text);
};

}  // namespace letterwise

template <>
struct std::hash<letterwise::Script> {
  std::size_t operator()(const letterwise::Script& script) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{static_cast<std::uint8_t>(script.kind)} << 32) | script.start);
  }
};
