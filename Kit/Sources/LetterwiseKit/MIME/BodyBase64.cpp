#include "LetterwiseKit/MIME/BodyBase64.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

// Decodes whole groups 32 bytes at a time while there are 32 bytes to read and room for 32
// to write, up to the first group that holds anything but letters (a line end, padding),
// and returns how many groups it decoded, each four bytes read and three written.
using DecodeGroups = std::size_t (*)(const std::uint8_t* in, std::size_t inSize, std::uint8_t* at, std::size_t room);

std::size_t decodeNoGroups(const std::uint8_t*, std::size_t, std::uint8_t*, std::size_t) { return 0; }

#if defined(__x86_64__)
// A byte's class comes from its two halves looked up in two tables, which share a bit only
// for the letters; the value is the byte plus an offset looked up by its high half ("/" set
// apart from "+", which share one). Then each four values are packed into three bytes by
// two multiply-adds and a shuffle, each group within its own four bytes: the groups before
// the first byte that is no letter decode rightly whatever follows them.
__attribute__((target("avx2"))) std::size_t decodeGroupsAVX2(const std::uint8_t* in, std::size_t inSize, std::uint8_t* at,
                                                           std::size_t room) {
  const __m256i lowClasses = _mm256_setr_epi8(
      0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A,  //
      0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i highClasses = _mm256_setr_epi8(
      0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,  //
      0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i offsets = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                           0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i pack = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                        2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  std::size_t groups = 0;
  for (; inSize >= 32 && room >= 32; groups += 8, in += 32, inSize -= 32, at += 24, room -= 24) {
    const __m256i letters = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high = _mm256_and_si256(_mm256_srli_epi32(letters, 4), nibble);
    const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(lowClasses, _mm256_and_si256(letters, nibble)),
                                             _mm256_shuffle_epi8(highClasses, high));
    const auto others =
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
    const __m256i slash = _mm256_cmpeq_epi8(letters, _mm256_set1_epi8('/'));
    const __m256i values = _mm256_add_epi8(letters, _mm256_shuffle_epi8(offsets, _mm256_add_epi8(slash, high)));
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i packed = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(packed, pack), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
    // Past the groups before the first other byte, what was written is room the caller
    // writes again.
    if (others != 0) return groups + static_cast<std::size_t>(__builtin_ctz(others)) / 4;
  }
  return groups;
}

DecodeGroups chosenDecoder() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? decodeGroupsAVX2 : decodeNoGroups;
}
#else
DecodeGroups chosenDecoder() { return decodeNoGroups; }
#endif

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
  static const DecodeGroups decodeGroups = chosenDecoder();
  std::uint8_t* at = out.data();
  std::uint8_t* const full = at + out.size();
  std::uint32_t bits = state.bits;
  unsigned units = state.units;
  const std::uint8_t* in = text.data();
  const std::uint8_t* const stop = in + text.size();
  while (in != stop) {
    // Between groups, many letters at a time: a line is whole groups up to its line end. The
    // bytes that are no letters (the line end before) are skipped first, as below.
    if (units == 0) {
      while (in != stop && values[*in] == notBase64) ++in;
      const std::size_t groups =
          decodeGroups(in, static_cast<std::size_t>(stop - in), at, static_cast<std::size_t>(full - at));
      in += groups * 4;
      at += groups * 3;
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
