#include "LetterwiseKit/MIME/BodyBase64.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace letterwise::BodyBase64 {
namespace {

// The value of each letter of the alphabet; every other byte, "=" included, is skipped.
constexpr std::uint8_t notBase64 = 0xFF;
constexpr std::array<std::uint8_t, 256> values = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(notBase64);
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}();

// Compares rather than looks up, so that the compiler tests many bytes at once.
bool isLetter(std::uint8_t byte) {
  return static_cast<std::uint8_t>(byte - 'A') < 26 || static_cast<std::uint8_t>(byte - 'a') < 26 ||
         static_cast<std::uint8_t>(byte - '0') < 10 || byte == '+' || byte == '/';
}

}  // namespace

std::size_t decodedSize(ByteView text, const State& state) {
  std::size_t letters = state.units;
  // In blocks whose count fits a narrow counter, which the vectors add in.
  constexpr std::size_t block = 1 << 16;
  for (std::size_t start = 0; start < text.size(); start += block) {
    const ByteView part = text.subspan(start, std::min(block, text.size() - start));
    std::uint32_t count = 0;
    for (std::uint8_t byte : part) count += isLetter(byte);
    letters += count;
  }
  return letters / 4 * 3;
}

std::size_t decode(ByteView text, State& state, std::span<std::uint8_t> out) {
  std::uint8_t* at = out.data();
  std::uint8_t* const full = at + out.size();
  std::uint32_t bits = state.bits;
  unsigned units = state.units;
  const std::uint8_t* in = text.data();
  const std::uint8_t* const stop = in + text.size();
  while (in != stop) {
    // Between groups, four letters at a time: a line is whole groups up to its line end.
    if (units == 0) {
      while (stop - in >= 4 && full - at >= 3) {
        const std::uint32_t a = values[in[0]], b = values[in[1]], c = values[in[2]], d = values[in[3]];
        // A letter is below 64; anything else has the top bits of notBase64.
        if (((a | b | c | d) & 0xC0) != 0) break;
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        at[0] = static_cast<std::uint8_t>(group >> 16);
        at[1] = static_cast<std::uint8_t>(group >> 8);
        at[2] = static_cast<std::uint8_t>(group);
        at += 3;
        in += 4;
      }
      if (in == stop) break;
    }
    const std::uint8_t value = values[*in++];
    if (value == notBase64) continue;
    bits = bits << 6 | value;
    if (++units == 4) {
      if (full - at < 3) {
        bits = 0;
        units = 0;
        break;
      }
      at[0] = static_cast<std::uint8_t>(bits >> 16);
      at[1] = static_cast<std::uint8_t>(bits >> 8);
      at[2] = static_cast<std::uint8_t>(bits);
      at += 3;
      bits = 0;
      units = 0;
    }
  }
  state.bits = bits;
  state.units = static_cast<std::uint8_t>(units);
  return static_cast<std::size_t>(at - out.data());
}

}  // namespace letterwise::BodyBase64
