#pragma once

// Text taken from a message can hide characters that are invisible or that redraw the text
// around them (a right-to-left override that reverses "exe.doc"). Everything shown to the
// reader or quoted in a sentence goes through make() first, which labels such characters
// with their code point, collapses white space and optionally shortens the text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {
namespace VisibleText {

// identifier: names, addresses, file names, encodings — everything invisible is labelled.
// prose: running text — the joiners and variation selectors that emoji need stay as they are.
enum class Strictness { identifier, prose };

// Counts Unicode scalars; maxLength none means no limit. Labels look like "⟨U+202E⟩".
std::string make(std::string_view text, Strictness strictness, std::optional<std::int64_t> maxLength = std::nullopt);

// A file or archive-member name as every view and sentence writes it: as make() with the
// identifier strictness, except that TAB, LF and CR are labelled like the other controls (a
// name has no lines), and a run of spaces a reader cannot count (two or more, or any at
// either end) is written as its length, "report.pdf ⟨300 spaces⟩ .exe", so that no name
// pushes its real extension out of sight. maxLength counts visible units: a character, a
// label or a run of spaces.
std::string name(std::string_view text, std::optional<std::int64_t> maxLength = std::nullopt);

// A sentence that quotes names or descriptions, as it reaches a terminal, a window or a page:
// every character name() labels (controls and line ends included) is written as its label and
// the rest stays as it is, so a sentence labelled twice reads as it did after once.
std::string sentence(std::string_view text);

// The distinct characters of a name that name() labels, other than the reordering controls,
// which have a warning of their own, and the variation selectors, which only choose how the
// character before them looks: labelled ("⟨U+200B⟩") and sorted.
std::vector<std::string> invisibleCharacters(std::string_view name);

// Whether make() writes the character as a label in that strictness (white space aside).
bool isLabelled(char32_t scalar, Strictness strictness);

// The label a character is written as: "⟨U+202E⟩".
std::string label(char32_t scalar);

// Running text as it stands, white space and all, with only the characters `labelled` picks
// written as labels. The text stops before the label past maxLabels, for a caller that can
// show only so much and must not make a text several times its size to cut it.
std::string labelling(std::string_view text, bool (*labelled)(char32_t),
                      std::size_t maxLabels = std::string_view::npos);

// Marks, embeddings, overrides and isolates.
bool isBidiControl(char32_t scalar);
// Only the embeddings, overrides and isolates, which reorder the text around them.
bool isReorderingControl(char32_t scalar);

}  // namespace VisibleText

template <>
struct EnumNames<VisibleText::Strictness> {
  using S = VisibleText::Strictness;
  static constexpr std::array<std::pair<S, std::string_view>, 2> table{{
      {S::identifier, "identifier"},
      {S::prose, "prose"},
  }};
};

}  // namespace letterwise
