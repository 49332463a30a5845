#pragma once

// Base64 as message bodies carry it, read alike by both engines: every byte outside the
// alphabet is skipped (line ends, padding, stray bytes), and the letters of all the runs of
// one part read as one text, a group split between two runs waiting in the state.

#include <cstddef>
#include <cstdint>
#include <span>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise::BodyBase64 {

struct State {
  std::uint32_t bits = 0;  // of the letters read past the last whole group
  std::uint8_t units = 0;  // how many letters those are, below four
};

// Exactly how many bytes the whole groups of `text` after the state's letters make.
std::size_t decodedSize(ByteView text, const State& state);

// Room enough for them without counting: what `text` makes were every byte a letter.
inline std::size_t decodedBound(ByteView text, const State& state) { return (state.units + text.size()) / 4 * 3; }

// Writes the bytes of the whole groups of `text` after the state's letters into `out` and
// returns how many it wrote; the letters past the last whole group go into the state. Never
// writes past `out`: a group with no room left ends the decoding.
std::size_t decode(ByteView text, State& state, std::span<std::uint8_t> out);

}  // namespace letterwise::BodyBase64
